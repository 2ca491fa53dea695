// The tune player's worker thread: it makes the synthesizer, searches for a sound device when a
// play asks, watches for the end of each play and closes the device once it has been quiet.
#include "sound/fluidmediaplayer_engine.h"

namespace {

// A tune that ends sooner than this is not restarted sooner: the window loops the tune on every
// end notification, and a tune of a few silent ticks must not turn that into a busy loop.
constexpr auto kShortestPlay = std::chrono::milliseconds(500);
// How often the end of a playing tune is looked for; FluidSynth has no end callback.
constexpr auto kWatchPeriod = std::chrono::milliseconds(40);
// A sound device renders all the time, silence included, at a fair share of a core: it is closed
// once nothing has sounded for this long. Long enough for the window to loop the tune, or for
// Music to be switched off and on again, without closing it in between.
constexpr auto kQuietDevice = std::chrono::seconds(1);

} // namespace

int FluidMediaPlayer::Engine::render(void* data, int length, int nfx, float* fx[], int nout, float* out[]) {
    auto* self = static_cast<Engine*>(data);
    std::lock_guard lock(self->mutex_);
    if (nfx == 0) {
        // No separate effect buffers from the device: reverb and chorus go into the dry mix.
        float* mixed[4] = {out[0], out[1], out[0], out[1]};
        return fluid().fluid_synth_process(self->synth_.get(), length, 4, mixed, nout, out);
    }
    return fluid().fluid_synth_process(self->synth_.get(), length, nfx, fx, nout, out);
}

void FluidMediaPlayer::Engine::run() {
    Synthesizer made = createSynthesizer(kSampleRate);
    if (!made.synth)
        return fail(made.error);
    settings_ = std::move(made.settings);
    synth_ = std::move(made.synth);
    if (soundFont_.empty())
        return fail("No soundfont found");
    forgetFluidMessage();
    if (fluid().fluid_synth_sfload(synth_.get(), soundFont_.c_str(), 1) == FLUID_FAILED)
        return fail(withFluidReason("Cannot load the soundfont \"" + soundFont_ + "\""));

    std::unique_lock lock(mutex_);
    watch(lock);
}

// Finds a sound device for the synthesizer; the play that waited for it starts.
void FluidMediaPlayer::Engine::search(std::unique_lock<std::mutex>& lock) {
    ++searches_;
    lock.unlock();
    const bool found = device_.open(settings_.get());
    lock.lock();
    // Ending: the destructor closes whatever was opened.
    if (quit_)
        return;
    if (!found) {
        // One search at a time: the next one waits for a play to ask for it.
        failLocked(Load::NoDevice);
        return;
    }
    deviceOpen_ = true;
    quietSince_ = SteadyClock::now();
    load_ = Load::Ready;
    loaded_.notify_all();
    if (open_ && playing_)
        startPlayLocked();
}

// The device closed for the quiet opens again for a play; should it be gone meanwhile, the play
// fails as when no device was found.
void FluidMediaPlayer::Engine::reopen(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    const bool found = device_.open(settings_.get());
    lock.lock();
    if (quit_)
        return;
    if (found) {
        deviceOpen_ = true;
        quietSince_ = SteadyClock::now();
        return;
    }
    if (player_) {
        fluid().delete_fluid_player(player_);
        player_ = nullptr;
    }
    sounding_ = false;
    atEnd_ = false;
    failLocked(Load::NoDevice);
}

// Only the watcher, or the destructor once the watcher is gone, opens and closes the device.
void FluidMediaPlayer::Engine::closeQuietDevice(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    device_.close();
    lock.lock();
    deviceOpen_ = false;
}

void FluidMediaPlayer::Engine::watch(std::unique_lock<std::mutex>& lock) {
    while (!quit_) {
        if (load_ == Load::Loading) {
            search(lock);
            continue;
        }
        if (load_ != Load::Ready) {
            wake_.wait(lock);
            continue;
        }
        if (!sounding_) {
            if (!deviceOpen_)
                wake_.wait(lock);
            else if (!wake_.wait_until(lock, quietSince_ + kQuietDevice,
                                       [this] { return quit_ || sounding_; }))
                closeQuietDevice(lock);
            continue;
        }
        if (!deviceOpen_) {
            // The play may have been stopped while the device opened: looked at afresh.
            reopen(lock);
            continue;
        }
        if (!tuneEnded(player_)) {
            wake_.wait_for(lock, kWatchPeriod);
            continue;
        }
        // FluidSynth could not read the file after all, or it lasts no time at all.
        if (fluid().fluid_player_get_total_ticks(player_) <= 0) {
            failPlayLocked();
            continue;
        }
        if (!atEnd_) {
            fluid().fluid_player_stop(player_);
            atEnd_ = true;
        }
        const auto due = playStart_ + kShortestPlay;
        if (SteadyClock::now() < due) {
            wake_.wait_until(lock, due);
            continue;
        }
        playing_ = false;
        sounding_ = false;
        quietSince_ = SteadyClock::now();
        notify_();
    }
}
