// The tune player's state machine: what open, play, stop and close do to the play, how the
// outcome of the background start ends a waiting play, and which changes notify.
#include "sound/fluidmediaplayer_engine.h"

FluidMediaPlayer::Engine::Engine(std::vector<std::string> drivers, std::string soundFont,
                                 std::function<void()> notify)
    : soundFont_(std::move(soundFont)), notify_(std::move(notify)),
      device_(std::move(drivers), kSampleRate, &Engine::render, this) {}

FluidMediaPlayer::Engine::~Engine() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
    // The device stops before anything it renders from goes away.
    device_.close();
    if (player_)
        fluid().delete_fluid_player(player_);
}

void FluidMediaPlayer::Engine::open(std::vector<char> tune) {
    std::lock_guard lock(mutex_);
    if (soundFont_.empty())
        throw MediaError("No soundfont found");
    if (load_ == Load::Failed)
        throw MediaError(loadError_);
    closeLocked();
    tune_ = std::move(tune);
    open_ = true;
    startLocked();
}

void FluidMediaPlayer::Engine::play() {
    std::lock_guard lock(mutex_);
    if (!open_)
        throw MediaError(kNoDeviceOpen);
    if (playing_)
        return;
    playing_ = true;
    // Before the synthesizer is ready the play waits; the worker starts it as soon as it can.
    if (load_ == Load::Ready)
        startPlayLocked();
    // A sound server may have started, or a card been plugged in, since the last search: the
    // worker looks again while the window goes on. Asked by the play rather than the open, so
    // an open is always followed by a stopped device and a failed search ends the waiting play.
    if (load_ == Load::NoDevice)
        load_ = Load::Loading;
    wake_.notify_all();
}

void FluidMediaPlayer::Engine::stop() {
    std::lock_guard lock(mutex_);
    if (!open_)
        throw MediaError(kNoDeviceOpen);
    stopLocked();
}

void FluidMediaPlayer::Engine::close() {
    std::lock_guard lock(mutex_);
    closeLocked();
}

MediaMode FluidMediaPlayer::Engine::mode() const {
    std::lock_guard lock(mutex_);
    if (!open_)
        return MediaMode::NotReady;
    return playing_ ? MediaMode::Playing : MediaMode::Stopped;
}

void FluidMediaPlayer::Engine::preload() {
    std::lock_guard lock(mutex_);
    startLocked();
}

bool FluidMediaPlayer::Engine::waitUntilLoaded() {
    std::unique_lock lock(mutex_);
    startLocked();
    loaded_.wait(lock, [this] { return load_ != Load::Loading; });
    return load_ == Load::Ready;
}

int FluidMediaPlayer::Engine::deviceSearches() const {
    std::lock_guard lock(mutex_);
    return searches_;
}

void FluidMediaPlayer::Engine::startLocked() {
    if (load_ != Load::NotStarted)
        return;
    load_ = Load::Loading;
    worker_ = std::thread([this] { run(); });
}

void FluidMediaPlayer::Engine::startPlayLocked() {
    if (!player_ || atEnd_) {
        if (player_)
            fluid().delete_fluid_player(player_);
        player_ = fluid().new_fluid_player(synth_.get());
        if (player_ && fluid().fluid_player_add_mem(player_, tune_.data(), tune_.size()) != FLUID_OK) {
            fluid().delete_fluid_player(player_);
            player_ = nullptr;
        }
        atEnd_ = false;
    }
    if (!player_ || fluid().fluid_player_play(player_) != FLUID_OK)
        return failPlayLocked();
    sounding_ = true;
    playStart_ = SteadyClock::now();
}

// A tune the synthesizer cannot play closes the device: the mode becomes "not ready", so the
// window's loop, which restarts only a stopped tune, does not try it again and again.
void FluidMediaPlayer::Engine::failPlayLocked() {
    if (player_) {
        fluid().delete_fluid_player(player_);
        player_ = nullptr;
    }
    tune_.clear();
    open_ = false;
    atEnd_ = false;
    sounding_ = false;
    if (playing_) {
        playing_ = false;
        notify_();
    }
}

void FluidMediaPlayer::Engine::stopLocked() {
    if (!playing_)
        return;
    if (sounding_) {
        fluid().fluid_player_stop(player_);
        fluid().fluid_synth_all_sounds_off(synth_.get(), -1);
        quietSince_ = SteadyClock::now();
    }
    playing_ = false;
    sounding_ = false;
    notify_();
}

void FluidMediaPlayer::Engine::closeLocked() {
    if (!open_)
        return;
    stopLocked();
    if (player_) {
        fluid().delete_fluid_player(player_);
        player_ = nullptr;
    }
    tune_.clear();
    atEnd_ = false;
    open_ = false;
}

void FluidMediaPlayer::Engine::fail(std::string reason) {
    std::lock_guard lock(mutex_);
    loadError_ = std::move(reason);
    failLocked(Load::Failed);
}

void FluidMediaPlayer::Engine::failLocked(Load outcome) {
    load_ = outcome;
    // The device never opened: the play that waited for it fails, and the mode becomes
    // "not ready" so nobody restarts the tune in a loop.
    if (open_ && playing_) {
        playing_ = false;
        notify_();
    }
    open_ = false;
    tune_.clear();
    loaded_.notify_all();
}
