// Card colour values to colours.
#include "game/cardcolour.h"

namespace {

constexpr uint32_t kLastSystemColour = 30;

} // namespace

RgbColour ResolveCardColour(uint32_t value, const SystemPalette& palette) {
    if (value & 0x80000000u) {
        const uint32_t index = value & 0xFFu;
        return index <= kLastSystemColour && palette ? palette(index) & 0xFFFFFFu : 0;
    }
    return ((value & 0xFFu) << 16) | (value & 0xFF00u) | ((value >> 16) & 0xFFu);
}

const std::array<RgbColour, 31>& ClassicSystemColours() {
    static const std::array<RgbColour, 31> scheme = {
        0xD4D0C8, // scroll bar
        0x3A6EA5, // desktop background
        0x0A246A, // active caption
        0x808080, // inactive caption
        0xD4D0C8, // menu
        0xFFFFFF, // window
        0x000000, // window frame
        0x000000, // menu text
        0x000000, // window text
        0xFFFFFF, // caption text
        0xD4D0C8, // active border
        0xD4D0C8, // inactive border
        0x808080, // application workspace
        0x0A246A, // highlight
        0xFFFFFF, // highlight text
        0xD4D0C8, // button face
        0x808080, // button shadow
        0x808080, // grey text
        0x000000, // button text
        0xD4D0C8, // inactive caption text
        0xFFFFFF, // button highlight
        0x404040, // 3D dark shadow
        0xD4D0C8, // 3D light
        0x000000, // tooltip text
        0xFFFFE1, // tooltip background
        0x000000, // unused
        0x000080, // hot-tracked item
        0xA6CAF0, // gradient of the active caption
        0xC0C0C0, // gradient of the inactive caption
        0x316AC5, // menu highlight
        0xD4D0C8, // menu bar
    };
    return scheme;
}

RgbColour ClassicSystemColour(uint32_t index) {
    return index < ClassicSystemColours().size() ? ClassicSystemColours()[index] : 0;
}
