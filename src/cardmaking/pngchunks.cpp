// Walking a PNG's chunks, each length checked against the bytes that are left.
#include "cardmaking/pngchunks.h"

#include <cstring>

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t bigEndian32(const uint8_t* b) {
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

bool critical(const uint8_t* type) {
    return (type[0] & 0x20) == 0;
}

} // namespace

std::vector<uint8_t> pngForDecoding(std::span<const uint8_t> png) {
    if (png.size() < sizeof kSignature || std::memcmp(png.data(), kSignature, sizeof kSignature) != 0)
        return {png.begin(), png.end()};
    std::vector<uint8_t> kept(png.begin(), png.begin() + sizeof kSignature);
    std::size_t at = sizeof kSignature;
    bool exifKept = false;
    while (at < png.size()) {
        const std::size_t left = png.size() - at;
        const uint32_t length = left >= 8 ? bigEndian32(png.data() + at) : 0;
        if (left < 12 || length > left - 12) {
            kept.insert(kept.end(), png.begin() + static_cast<std::ptrdiff_t>(at), png.end());
            break;
        }
        const uint8_t* type = png.data() + at + 4;
        const std::size_t whole = 12 + std::size_t{length};
        const bool isExif = std::memcmp(type, "eXIf", 4) == 0;
        const bool keep = critical(type) || std::memcmp(type, "tRNS", 4) == 0 ||
                          (isExif && !exifKept && length <= kMaxPngExif);
        exifKept = exifKept || (isExif && keep);
        if (keep)
            kept.insert(kept.end(), png.begin() + static_cast<std::ptrdiff_t>(at),
                        png.begin() + static_cast<std::ptrdiff_t>(at + whole));
        at += whole;
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
    }
    return kept;
}
