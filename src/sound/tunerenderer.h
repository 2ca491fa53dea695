// A tune rendered without a sound device, as fast as the synthesizer can, with the player's
// settings: for checking what a tune sounds like and how long it lasts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Interleaved stereo samples.
struct RenderedTune {
    std::vector<int16_t> samples;
    int sampleRate = 0;
    // Empty when the tune was rendered; otherwise why it was not.
    std::string error;

    double seconds() const {
        return sampleRate > 0 ? static_cast<double>(samples.size()) / 2.0 / sampleRate : 0.0;
    }
};

// Renders the tune at path until it ends or maxSeconds of sound are made.
RenderedTune renderTune(const std::string& path, const std::string& soundFont, int sampleRate,
                        double maxSeconds);
