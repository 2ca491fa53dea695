// The system's clocks behind the game's Clock interface.
#pragma once

#include "game/clock.h"

class SystemClock : public Clock {
public:
    uint32_t tickCount() override;
    int64_t secondsSince1970() override;
};
