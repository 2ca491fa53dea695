// The tune's switch, handed to the page, which starts the loop once the recipient's first gesture
// lets it sound.
#include "pagetuneplayer.h"

#include "pagelibrary.h"

void PageTunePlayer::Open() {
    Close();
    mode = MediaMode::Stopped;
}

void PageTunePlayer::Play() {
    if (mode == MediaMode::NotReady)
        throw MediaError(kNoDeviceOpen);
    js_tune(1);
    mode = MediaMode::Playing;
}

void PageTunePlayer::Stop() {
    if (mode == MediaMode::NotReady)
        throw MediaError(kNoDeviceOpen);
    js_tune(0);
    mode = MediaMode::Stopped;
}

void PageTunePlayer::Close() {
    if (mode == MediaMode::NotReady)
        return;
    js_tune(0);
    mode = MediaMode::NotReady;
}
