// Card colour values for a page: a system colour (top bit set) is taken from the classic desktop
// scheme, as on the Linux player, since a browser has no system colours to ask.
#pragma once

#include <cstdint>

// 0xRRGGBB.
uint32_t RgbOfCardValue(uint32_t value);
