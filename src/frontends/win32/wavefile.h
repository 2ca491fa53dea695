// A PCM wave file's format and samples, found by walking its RIFF chunks: what the Windows player
// keeps ready on an open output device for its click. Plain C++, so it is tested on any system.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

struct WaveFile {
    uint16_t channels = 0;
    uint32_t samplesPerSecond = 0;
    uint32_t bytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    std::vector<uint8_t> samples;
};

// nullopt for anything but uncompressed PCM with a sound format and a data chunk. A data chunk
// that claims more than the file holds is taken as far as the file goes, in whole sample frames.
std::optional<WaveFile> ReadWaveFile(const std::vector<uint8_t>& bytes);
