// The click and the solve sound through PlaySoundW: asynchronous, never the default beep.
#pragma once

#include "game/wavesounds.h"

class PlaySoundSounds : public WaveSounds {
public:
    void playFile(const std::string& path) override;
    // The name is the system's own event alias ("SystemStart"), played from the user's sound scheme.
    void playEvent(const std::string& name) override;
};
