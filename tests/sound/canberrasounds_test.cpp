// The wave sounds on libcanberra: what is played for what, and silence where nothing can be played.
#include "sound/canberrasounds.h"

#include <gtest/gtest.h>

TEST(WaveSounds, SystemStartIsTheDesktopLogInSoundWithAFallback) {
    struct Case {
        const char* event;
        std::vector<std::string> sounds;
    };
    const Case cases[] = {
        {"SystemStart", {"desktop-login", "service-login"}},
        {"SystemBeep", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CanberraSounds::eventSounds(c.event), c.sounds) << c.event;
}

// Whatever the machine's sound server (often none in a test run), requests return at once and the
// object goes away cleanly, sounds still queued or not.
TEST(WaveSounds, RequestsNeverFailAndEndCleanly) {
    { CanberraSounds sounds; }
    {
        CanberraSounds sounds;
        sounds.playFile("");
        sounds.playFile("/nonexistent/click.wav");
        sounds.playEvent("NoSuchEvent");
        sounds.playEvent("SystemStart");
        for (int i = 0; i < 20; ++i)
            sounds.playFile("/nonexistent/click.wav");
    }
}
