// Card colour values to QColor, with the classic desktop scheme standing in for system colours.
#include "desktop/systemcolors.h"

#include "game/cardcolour.h"

QColor colorFromCardValue(uint32_t value) {
    const RgbColour colour = ResolveCardColour(value, ClassicSystemColour);
    return QColor(static_cast<int>((colour >> 16) & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>(colour & 0xFF));
}
