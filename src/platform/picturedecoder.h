// Decoding the card's picture files into 24-bit pixels.
#pragma once

#include "platform/picturefault.h"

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

struct JpegDecoding {
    std::optional<DecodedPicture> picture; // nullopt: verdict says why
    PictureVerdict verdict;
};

// A whole JPEG at full size through libjpeg into RGB: grey, RGB, YCbCr, CMYK and YCCK (Adobe's
// inverted CMYK included). Refused: any decode error, data that ends early however libjpeg notices
// it, and pictures beyond kMaxPicturePixels; recoverable warnings still decode.
JpegDecoding decodeJpegChecked(const uint8_t* data, std::size_t size);
std::optional<DecodedPicture> decodeJpeg(const uint8_t* data, std::size_t size);
std::optional<DecodedPicture> decodeJpegFile(const std::string& path);

// Largest JPEG file the player reads.
inline constexpr std::size_t kMaxJpegFileSize = 256u * 1024 * 1024;
