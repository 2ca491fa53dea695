// The board's random source: a 64-bit linear congruential generator, so one seed gives one game.
#pragma once

#include <cstdint>

class TRandom {
public:
    void SeedRandom(uint32_t seed);
    // 0..2147483647: bits 32..62 of the new state.
    int32_t NextRandom();
    // NextRandom() modulo n; 0 without drawing when n is 0.
    int32_t RandomBelow(int32_t n);
    uint64_t State() const { return S; }

private:
    uint64_t S = 0;
};
