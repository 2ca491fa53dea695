// The game's clock on Windows.
#include "winclock.h"

#include <windows.h>
#include <ctime>
#include <mmsystem.h>

WinClock::WinClock() : fineTimer(timeBeginPeriod(1) == TIMERR_NOERROR) {}

WinClock::~WinClock() {
    if (fineTimer)
        timeEndPeriod(1);
}

uint32_t WinClock::tickCount() {
    return GetTickCount();
}

int64_t WinClock::secondsSince1970() {
    return static_cast<int64_t>(std::time(nullptr));
}
