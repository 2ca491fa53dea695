// The system's clocks behind the Clock interface.
#include "process/systemclock.h"

#include <ctime>

// Counts ticks on the monotonic clock, which setting the date leaves alone, and dates on the wall
// clock.
uint32_t SystemClock::tickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // Wraps to 0 after 2^32 ms, about 49.7 days.
    return static_cast<uint32_t>(ms);
}

int64_t SystemClock::secondsSince1970() {
    return static_cast<int64_t>(std::time(nullptr));
}
