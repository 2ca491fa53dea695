// Short sounds in a page: a wave file played through Web Audio; the desktop's event sounds have no
// counterpart in a browser and stay silent.
#pragma once

#include "game/wavesounds.h"

class PageSounds : public WaveSounds {
public:
    void playFile(const std::string& path) override;
    void playEvent(const std::string& name) override;
};
