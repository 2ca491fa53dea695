// Time as the game sees it: a wrapping 32-bit millisecond tick and seconds since 1970. The game
// only reads the time; it never waits for it to pass.
#pragma once

#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds from a monotonic clock, cut to 32 bits; differences are taken modulo 2^32.
    virtual uint32_t tickCount() = 0;
    virtual int64_t secondsSince1970() = 0;
};
