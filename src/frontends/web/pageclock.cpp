// The page's clock: the same time base as the events' time stamps, so a key's press time and the
// game's tick can be compared.
#include "pageclock.h"

#include <cmath>
#include <ctime>
#include <emscripten.h>

uint32_t PageClock::tickCount() {
    return static_cast<uint32_t>(static_cast<uint64_t>(std::floor(emscripten_get_now())));
}

int64_t PageClock::secondsSince1970() {
    return static_cast<int64_t>(std::time(nullptr));
}
