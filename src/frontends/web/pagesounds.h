// Short sounds in a page, through Web Audio: a wave file, and for the desktop's event sounds, which a
// browser has not, the page's own stand-ins.
#pragma once

#include "game/wavesounds.h"

class PageSounds : public WaveSounds {
public:
    void playFile(const std::string& path) override;
    void playEvent(const std::string& name) override;
};
