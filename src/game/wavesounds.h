// Short sounds played asynchronously: a wave file, or a desktop event sound by its platform name.
#pragma once

#include <string>

class WaveSounds {
public:
    virtual ~WaveSounds() = default;
    // Never blocks and never plays a default sound; a file that cannot be played is silent.
    virtual void playFile(const std::string& path) = 0;
    // "SystemStart" is the desktop's log-in sound.
    virtual void playEvent(const std::string& name) = 0;
};
