// The sound device a synthesizer plays through: the desktop's drivers tried in order until one
// opens, or a device that hears nothing.
#pragma once

#include "sound/soundlibraries.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

class SoundDevice {
public:
    // drivers are FluidSynth's driver names or FluidMediaPlayer::kNullDriver, most wanted first.
    // render is called on the device's own thread for every block, as FluidSynth's drivers call it.
    SoundDevice(std::vector<std::string> drivers, int sampleRate, fluid_audio_func_t render, void* data);
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // Searches the drivers in order with the synthesizer's settings; true when one opened.
    bool open(fluid_settings_t* settings);
    // Waits for the device's last block; nothing when none is open.
    void close();

private:
    // A sound device that hears nothing: renders in real time so the tune runs as it would.
    void renderToNothing();

    const std::vector<std::string> drivers_;
    const int sampleRate_;
    const fluid_audio_func_t render_;
    void* const data_;

    fluid_audio_driver_t* driver_ = nullptr;
    std::thread nullDriver_;
    std::atomic<bool> nullQuit_{false};
};
