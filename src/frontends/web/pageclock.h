// The game's clock in a page: the page's monotonic time (performance.now) and the system's date.
#pragma once

#include "game/clock.h"

class PageClock : public Clock {
public:
    uint32_t tickCount() override;
    int64_t secondsSince1970() override;
};
