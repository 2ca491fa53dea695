// A tiny seeded generator, so every "random" detail of the generated media is the same on every run.
#pragma once

#include <cstdint>

class FixedRandom {
public:
    explicit FixedRandom(uint64_t seed) : state_(seed) {}

    // SplitMix64: good spread from any seed, and no dependence on the standard library's engines.
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // A value in [0, 1) with 53 bits of precision.
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }

    double between(double lo, double hi) { return lo + (hi - lo) * unit(); }

private:
    uint64_t state_;
};
