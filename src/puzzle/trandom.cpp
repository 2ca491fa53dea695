// The board's 64-bit linear congruential generator.
#include "trandom.h"

namespace {
constexpr uint64_t Multiplier = 0x0000015A00004E35ULL;
}

void TRandom::SeedRandom(uint32_t seed) {
    S = seed;
}

int32_t TRandom::NextRandom() {
    // Unsigned arithmetic wraps modulo 2^64, which is exactly the generator's step.
    S = S * Multiplier + 1;
    return static_cast<int32_t>((S >> 32) & 0x7FFFFFFFULL);
}

int32_t TRandom::RandomBelow(int32_t n) {
    if (n == 0)
        return 0;
    return NextRandom() % n;
}
