// Searching the desktop's sound drivers for a device, and the device that hears nothing.
#include "sound/sounddevice.h"

#include "sound/fluidmediaplayer.h"
#include "sound/synthesizer.h"

#include <algorithm>
#include <chrono>

SoundDevice::SoundDevice(std::vector<std::string> drivers, int sampleRate, fluid_audio_func_t render,
                         void* data)
    : drivers_(std::move(drivers)), sampleRate_(sampleRate), render_(render), data_(data) {}

SoundDevice::~SoundDevice() {
    // Destroying nullDriver_ while still joinable would terminate the program.
    close();
}

bool SoundDevice::open(fluid_settings_t* settings) {
    for (const auto& name : drivers_) {
        if (name == FluidMediaPlayer::kNullDriver) {
            // An earlier close leaves this true, which would end the new thread before its first
            // block.
            nullQuit_ = false;
            nullDriver_ = std::thread([this] { renderToNothing(); });
            return true;
        }
        forgetFluidMessage();
        fluid().fluid_settings_setstr(settings, "audio.driver", name.c_str());
        driver_ = fluid().new_fluid_audio_driver2(settings, render_, data_);
        if (driver_)
            return true;
    }
    return false;
}

// Call without the mutex that render_ takes: Engine::render would wait for it while the join here
// waits for the thread.
void SoundDevice::close() {
    if (driver_) {
        fluid().delete_fluid_audio_driver(driver_);
        driver_ = nullptr;
    }
    nullQuit_ = true;
    if (nullDriver_.joinable())
        nullDriver_.join();
}

void SoundDevice::renderToNothing() {
    using Clock = std::chrono::steady_clock;
    constexpr int kFrames = 512;
    std::vector<float> left(kFrames), right(kFrames);
    float* out[2] = {left.data(), right.data()};
    // At 44100 Hz, 512 frames last about 11.6 ms.
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(kFrames) / sampleRate_));
    auto next = Clock::now();
    while (!nullQuit_) {
        // fluid_synth_process adds to the buffers, so without clearing, each block would pile onto
        // the last.
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        render_(data_, kFrames, 0, nullptr, 2, out);
        // Counting from the previous deadline rather than from now keeps rendering time from
        // adding up as drift; after a late block the sleep returns at once until caught up.
        next += period;
        std::this_thread::sleep_until(next);
    }
}
