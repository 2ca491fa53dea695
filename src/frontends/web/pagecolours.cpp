// The classic desktop scheme, indexed like the system colours.
#include "pagecolours.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 31> classicScheme = {
    0xD4D0C8, 0x3A6EA5, 0x0A246A, 0x808080, 0xD4D0C8, 0xFFFFFF, 0x000000, 0x000000,
    0x000000, 0xFFFFFF, 0xD4D0C8, 0xD4D0C8, 0x808080, 0x0A246A, 0xFFFFFF, 0xD4D0C8,
    0x808080, 0x808080, 0x000000, 0xD4D0C8, 0xFFFFFF, 0x404040, 0xD4D0C8, 0x000000,
    0xFFFFE1, 0x000000, 0x000080, 0xA6CAF0, 0xC0C0C0, 0x316AC5, 0xD4D0C8,
};

} // namespace

uint32_t RgbOfCardValue(uint32_t value) {
    if (value & 0x80000000u) {
        const uint32_t index = value & 0xFFu;
        return index < classicScheme.size() ? classicScheme[index] : 0x000000;
    }
    return (value & 0xFF) << 16 | (value & 0xFF00) | (value >> 16 & 0xFF);
}
