// Card colour values: plain colours keep their bytes, system colours come from the table.
#include "desktop/systemcolors.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemColors, CardValuesBecomeColours) {
    struct Case {
        uint32_t value;
        QColor expected;
    };
    const Case cases[] = {
        {0x00FF0000, QColor(0, 0, 255)}, // the top byte is blue's neighbour, low byte red
        {0x000000FF, QColor(255, 0, 0)},
        {0x00C08080, QColor(128, 128, 192)},
        {0x00808080, QColor(128, 128, 128)},
        {0x0F123456, QColor(0x56, 0x34, 0x12)}, // bits of the top byte other than the top bit are ignored
        {0xFFFFFFFF, QColor(0, 0, 0)},          // index 255 names no system colour
        {0x8000001F, QColor(0, 0, 0)},          // the first index past the table
        {0x80000019, QColor(0, 0, 0)},          // index 25 has no colour on the platform either
        {0x80000005, QColor(255, 255, 255)},    // window background
        {0x8000000F, QColor(0xD4, 0xD0, 0xC8)}, // button face
        {0x8000001E, QColor(0xD4, 0xD0, 0xC8)}, // menu bar, the last index
        {0x80FFFF08, QColor(0, 0, 0)},          // only the low byte picks the entry
    };
    for (const auto& c : cases)
        EXPECT_EQ(colorFromCardValue(c.value), c.expected) << std::hex << c.value;
}

} // namespace
