// The tune player's engine: the synthesizer, the sound device and the play's state, shared by the
// window's thread, the worker thread and the sound device's thread behind one mutex.
// Its state machine is fluidmediaplayer_state.cpp; its worker thread fluidmediaplayer_worker.cpp.
#pragma once

#include "sound/fluidmediaplayer.h"
#include "sound/sounddevice.h"
#include "sound/synthesizer.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Everything FluidSynth: built on a background thread, then shared by the window's thread, the
// sound device's thread (rendering, which also advances the MIDI player) and the watcher that
// reports the end of a play. One mutex guards it all, and rendering takes it too, so a MIDI player
// is only ever made, rewound or deleted between two rendered blocks. The watcher alone opens and
// closes the sound device, without the mutex, as closing waits for the device's last block: the
// device is open while a tune sounds and a moment after, never while the player stands still.
class FluidMediaPlayer::Engine {
public:
    Engine(std::vector<std::string> drivers, std::string soundFont, std::function<void()> notify);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The player's calls, from the window's thread.
    void open(std::vector<char> tune);
    void play();
    void stop();
    void close();
    MediaMode mode() const;
    void preload();
    bool waitUntilLoaded();
    int deviceSearches() const;

private:
    using SteadyClock = std::chrono::steady_clock;
    static constexpr int kSampleRate = 44100;

    // NoDevice may change with the next search; Failed (no synthesizer or soundfont) is for good.
    enum class Load { NotStarted, Loading, Ready, NoDevice, Failed };

    // The state machine; a call named ...Locked is made with the mutex held.
    void startLocked();
    void startPlayLocked();
    void failPlayLocked();
    void stopLocked();
    void closeLocked();
    void fail(std::string reason);
    void failLocked(Load outcome);

    // The worker thread, and the rendering it shares with the sound device's thread.
    static int render(void* data, int length, int nfx, float* fx[], int nout, float* out[]);
    void run();
    void search(std::unique_lock<std::mutex>& lock);
    void reopen(std::unique_lock<std::mutex>& lock);
    void closeQuietDevice(std::unique_lock<std::mutex>& lock);
    void watch(std::unique_lock<std::mutex>& lock);

    const std::string soundFont_;
    const std::function<void()> notify_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable loaded_;
    std::thread worker_;
    bool quit_ = false;

    Load load_ = Load::NotStarted;
    std::string loadError_;
    int searches_ = 0;
    // Made by the worker before the first search; the device renders from them.
    std::unique_ptr<fluid_settings_t, FluidDeleter> settings_;
    std::unique_ptr<fluid_synth_t, FluidDeleter> synth_;
    SoundDevice device_;
    bool deviceOpen_ = false;
    // Since when nothing has sounded on the open device.
    SteadyClock::time_point quietSince_;

    std::vector<char> tune_;
    fluid_player_t* player_ = nullptr;
    bool open_ = false;
    // A play was asked for and has not ended; sounding_ once the MIDI player really runs.
    bool playing_ = false;
    bool sounding_ = false;
    // The last play ran to the end, so the next one starts from the beginning.
    bool atEnd_ = false;
    SteadyClock::time_point playStart_;
};
