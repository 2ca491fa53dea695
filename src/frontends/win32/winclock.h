// The game's clock on Windows: the system's tick and the calendar time.
#pragma once

#include "game/clock.h"

class WinClock : public Clock {
public:
    // Asks the system for a 1 ms timer resolution while the player runs: a slide's 3 ms beats
    // would otherwise last a whole scheduler quantum (about 15 ms) each.
    WinClock();
    ~WinClock() override;
    WinClock(const WinClock&) = delete;
    WinClock& operator=(const WinClock&) = delete;

    uint32_t tickCount() override;
    int64_t secondsSince1970() override;

private:
    bool fineTimer = false;
};
