// The system clock's units: milliseconds for the tick, seconds for the time of day.
#include "process/systemclock.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(SystemClockTest, TickCountsMillisecondsAndTimeCountsSeconds) {
    SystemClock clock;
    const auto wallBefore =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const uint32_t start = clock.tickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const uint32_t elapsed = clock.tickCount() - start;
    // A lower bound only: the pause may last longer on a busy machine, never shorter.
    EXPECT_GE(elapsed, 30u);
    EXPECT_LT(elapsed, 60000u); // microseconds or nanoseconds would overshoot this

    const int64_t seconds = clock.secondsSince1970();
    EXPECT_GE(seconds, wallBefore);
    EXPECT_LE(seconds, wallBefore + 60);
}

} // namespace
