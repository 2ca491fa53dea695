// Card colours to GDI colours, system colours from the desktop's own scheme.
#include "cardcolours.h"

RgbColour DesktopSystemColour(uint32_t index) {
    const COLORREF colour = GetSysColor(static_cast<int>(index));
    return (static_cast<RgbColour>(GetRValue(colour)) << 16) |
           (static_cast<RgbColour>(GetGValue(colour)) << 8) | GetBValue(colour);
}

COLORREF ColourOfCardValue(uint32_t value) {
    const RgbColour colour = ResolveCardColour(value, DesktopSystemColour);
    return RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
}
