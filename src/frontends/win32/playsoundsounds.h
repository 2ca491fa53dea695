// The click and the solve sound: asynchronous, never the default beep. The click is kept ready on
// an open output device (HeldWave); the system's events, and a click no device takes, go through
// PlaySoundW.
#pragma once

#include "game/wavesounds.h"
#include "heldwave.h"

#include <string>

class PlaySoundSounds : public WaveSounds {
public:
    void playFile(const std::string& path) override;
    // The name is the system's own event alias ("SystemStart"), played from the user's sound scheme.
    void playEvent(const std::string& name) override;

private:
    HeldWave held;
    // A file that could not be held is not tried again on every click.
    std::wstring notHeld;
};
