// Card colours to GDI colours: a value with the top bit set is the system colour its low byte names.
#include "cardcolours.h"

COLORREF ColourOfCardValue(uint32_t value) {
    if (value & 0x80000000u) {
        const uint32_t index = value & 0xFFu;
        // The desktop's colour scheme knows indices 0 to 30; any other names no colour: black.
        return index <= COLOR_MENUBAR ? GetSysColor(static_cast<int>(index)) : RGB(0, 0, 0);
    }
    return static_cast<COLORREF>(value & 0x00FFFFFFu);
}
