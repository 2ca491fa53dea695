// A card's colour value as GDI takes it: the same byte order, and a top bit naming a system colour.
#pragma once

#include <windows.h>
#include <cstdint>

COLORREF ColourOfCardValue(uint32_t value);
