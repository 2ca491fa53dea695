// The system's clocks behind the Clock interface.
#include "process/systemclock.h"

#include <cerrno>
#include <ctime>
#include <sys/prctl.h>

uint32_t SystemClock::tickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

int64_t SystemClock::secondsSince1970() {
    return static_cast<int64_t>(std::time(nullptr));
}

void SystemClock::sleepMilliseconds(int ms) {
    if (ms <= 0)
        return;
    // A slide is fifteen short pauses in a row, and the kernel's default timer slack lets each end
    // up to 50 microseconds late; this thread's pauses end as close to their time as it can.
    static thread_local const bool precise = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)precise;
    timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
    }
}
