#include "wavefile.h"

#include <cstring>

namespace {

uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

constexpr uint16_t kPcm = 1;

} // namespace

std::optional<WaveFile> ReadWaveFile(const std::vector<uint8_t>& bytes) {
    const std::size_t size = bytes.size();
    if (size < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    WaveFile wave;
    bool haveFormat = false;
    std::size_t at = 12;
    while (size - at >= 8) {
        const uint8_t* chunk = bytes.data() + at;
        const std::size_t declared = Le32(chunk + 4);
        const std::size_t room = size - at - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (declared < 16 || declared > room || Le16(chunk + 8) != kPcm)
                return std::nullopt;
            wave.channels = Le16(chunk + 10);
            wave.samplesPerSecond = Le32(chunk + 12);
            wave.bytesPerSecond = Le32(chunk + 16);
            wave.blockAlign = Le16(chunk + 20);
            wave.bitsPerSample = Le16(chunk + 22);
            const bool wholeBytes = wave.bitsPerSample % 8 == 0 && wave.bitsPerSample >= 8 && wave.bitsPerSample <= 32;
            if (wave.channels == 0 || wave.channels > 8 || !wholeBytes || wave.samplesPerSecond == 0 ||
                wave.samplesPerSecond > 384000 || wave.blockAlign != wave.channels * wave.bitsPerSample / 8 ||
                wave.bytesPerSecond != wave.samplesPerSecond * wave.blockAlign)
                return std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return std::nullopt;
            std::size_t length = declared < room ? declared : room;
            length -= length % wave.blockAlign;
            if (length == 0)
                return std::nullopt;
            wave.samples.assign(chunk + 8, chunk + 8 + length);
            return wave;
        }
        // Chunks are padded to an even length.
        const std::size_t step = declared + (declared & 1);
        if (step > room)
            break;
        at += 8 + step;
    }
    return std::nullopt;
}
