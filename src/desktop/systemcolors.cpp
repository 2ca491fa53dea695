// Card colour values to QColor, with the classic desktop scheme standing in for system colours.
#include "desktop/systemcolors.h"

#include <array>

namespace {

// The classic desktop scheme, indexed like the platform's system colours. Index 25 has no
// colour there and stays black.
constexpr std::array<uint32_t, 31> classicScheme = {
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

} // namespace

QColor colorFromCardValue(uint32_t value) {
    if (value & 0x80000000u) {
        const uint32_t index = value & 0xFFu;
        if (index >= classicScheme.size())
            return QColor(0, 0, 0);
        // The table is written as 0xRRGGBB, the way colours are usually read.
        const uint32_t rgb = classicScheme[index];
        return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                      static_cast<int>(rgb & 0xFF));
    }
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}
