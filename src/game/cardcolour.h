// The card's 32-bit colour values as colours: low byte red, then green, then blue; a value with
// the top bit set names a system colour by its low byte, which the platform's palette gives.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

// 0xRRGGBB.
using RgbColour = uint32_t;

// The platform's colour for a system colour index from 0 to 30.
using SystemPalette = std::function<RgbColour(uint32_t index)>;

// The colour a card value stands for. System colour indices beyond 30 name no colour: black.
RgbColour ResolveCardColour(uint32_t value, const SystemPalette& palette);

// The classic desktop scheme, indexed like the system colours, for platforms without a scheme of
// their own. Index 25 has no colour there and is black.
const std::array<RgbColour, 31>& ClassicSystemColours();
RgbColour ClassicSystemColour(uint32_t index);
