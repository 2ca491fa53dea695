// The tune player on FluidSynth as the game sees it: the tune read and checked on Open, every
// call handed to the engine, and the end of a play reported on the window's thread.
#include "sound/fluidmediaplayer.h"

#include "sound/fluidmediaplayer_engine.h"
#include "sound/tunecheck.h"

#include <QMetaObject>
#include <QObject>

std::vector<std::string> FluidMediaPlayer::defaultDrivers() {
    return {"pulseaudio", "alsa"};
}

FluidMediaPlayer::FluidMediaPlayer(std::vector<std::string> drivers, std::string soundFont)
    : notifier_(std::make_unique<QObject>()),
      engine_(std::make_unique<Engine>(std::move(drivers), std::move(soundFont), [this] { notifyLater(); })) {
}

// The engine goes first: its threads are joined before the notifier, and with it every queued
// notification, is destroyed.
FluidMediaPlayer::~FluidMediaPlayer() {
    engine_.reset();
}

void FluidMediaPlayer::notifyLater() {
    QMetaObject::invokeMethod(
        notifier_.get(),
        [this] {
            if (auto handler = OnNotify)
                handler();
        },
        Qt::QueuedConnection);
}

void FluidMediaPlayer::Open() {
    auto tune = readCheckedTune(FileName);
    engine_->open(std::move(tune));
}

void FluidMediaPlayer::Play() {
    engine_->play();
}
void FluidMediaPlayer::Stop() {
    engine_->stop();
}
void FluidMediaPlayer::Close() {
    engine_->close();
}
MediaMode FluidMediaPlayer::Mode() const {
    return engine_->mode();
}
void FluidMediaPlayer::Preload() {
    engine_->preload();
}
bool FluidMediaPlayer::waitUntilLoaded() {
    return engine_->waitUntilLoaded();
}
int FluidMediaPlayer::deviceSearches() const {
    return engine_->deviceSearches();
}

std::string FluidMediaPlayer::checkTune(const std::vector<char>& bytes) {
    return checkStandardMidiFile(bytes);
}

RenderedTune FluidMediaPlayer::renderToBuffer(const std::string& path, const std::string& soundFont,
                                              int sampleRate, double maxSeconds) {
    return renderTune(path, soundFont, sampleRate, maxSeconds);
}
