// Decoding the card's picture files into 24-bit pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct DecodedPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3 bytes, rows from the top, R G B
};

// A whole JPEG at full size through libjpeg, RGB output, grayscale accepted. nullopt on any
// decode error and on data cut short; recoverable warnings still decode.
std::optional<DecodedPicture> decodeJpeg(const uint8_t* data, std::size_t size);
std::optional<DecodedPicture> decodeJpegFile(const std::string& path);
