// The card's tune in a page: the stream rendered when the card was made (the page's tune element),
// looped by Web Audio without a gap. It never ends, so it has no end to tell of; a stop is the music
// switched off or the game ending, when the game has nothing to start again.
#pragma once

#include "game/mediaplayer.h"

class PageTunePlayer : public MediaPlayer {
public:
    void Open() override;
    void Play() override;
    void Stop() override;
    void Close() override;
    MediaMode Mode() const override { return mode; }

private:
    MediaMode mode = MediaMode::NotReady;
};
