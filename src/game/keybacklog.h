// Which arrow keys are still worth a slide when keys pile up behind the slides.
#pragma once

#include <cstdint>

// Keys pressed while a slide is under way wait in the game's queue and are handled one after the
// other: typing ahead works, and every key pressed is a decision that is kept, however late. A key
// held down, though, repeats faster than tiles slide; the backlog would grow without end, and the
// menu and the close button would wait behind it. So a repeat that has waited longer than a few
// slides take is let go.
class KeyBacklog {
public:
    // A key the display stamped `pressed` on its own millisecond clock (0: no stamp) reaches the
    // window at `now` on ours; autoRepeat when it is a held key's repeat. True when it is to be
    // handled.
    bool Admit(uint32_t pressed, uint32_t now, bool autoRepeat = true);
    // The key admitted at `started` has been handled by `now`.
    void Handled(uint32_t started, uint32_t now);

private:
    bool typing_ = false;
    // The display's clock and ours differ by a fixed amount; the key that waited least shows it.
    uint32_t offset_ = 0;
    uint32_t lastSeen_ = 0;
    uint32_t longestSlide_ = 0;
};
