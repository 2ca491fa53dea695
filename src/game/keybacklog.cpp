// Which arrow keys are still worth a slide when keys pile up behind the slides.
#include "game/keybacklog.h"

#include <algorithm>

namespace {

constexpr uint32_t kFewSlides = 3;
// Every key may wait this long, however quick the slides.
constexpr uint32_t kShortestPatience = 100;
// A key after a pause this long waited behind nothing of ours: it starts the count afresh.
constexpr uint32_t kPause = 1000;

} // namespace

bool KeyBacklog::Admit(uint32_t pressed, uint32_t now, bool autoRepeat) {
    if (pressed == 0)
        return true;
    const uint32_t offset = now - pressed;
    if (!typing_ || now - lastSeen_ > kPause) {
        typing_ = true;
        offset_ = offset;
        longestSlide_ = 0;
    } else if (static_cast<int32_t>(offset - offset_) < 0) {
        offset_ = offset;
    }
    lastSeen_ = now;
    if (!autoRepeat)
        return true;
    const uint32_t waited = offset - offset_;
    return waited <= std::max(kShortestPatience, kFewSlides * longestSlide_);
}

void KeyBacklog::Handled(uint32_t started, uint32_t now) {
    longestSlide_ = std::max(longestSlide_, now - started);
    lastSeen_ = now;
}
