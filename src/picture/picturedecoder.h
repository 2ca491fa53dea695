// Decoding the card's JPEG pictures into 24- or 32-bit pixels. Plain C++ on libjpeg, so every player
// decodes a JPEG with this very code.
#pragma once

#include "picture/picturefault.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How decoded pixels are laid out: three bytes R G B, or one 32-bit word 0xFFRRGGBB in the
// machine's byte order (a 32-bit picture a window can draw from without converting it).
enum class PixelLayout { Rgb24, Xrgb32 };

struct DecodedPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb; // width * height * bytesPerPixel bytes, rows from the top
    int32_t bytesPerPixel = 3;
};

struct JpegDecoding {
    std::optional<DecodedPicture> picture; // nullopt: verdict says why
    PictureVerdict verdict;
};

// A whole JPEG at full size through libjpeg into RGB: grey, RGB, YCbCr, CMYK and YCCK (Adobe's
// inverted CMYK included). Refused: any decode error, data that ends early however libjpeg notices
// it, and pictures beyond kMaxPicturePixels; recoverable warnings still decode.
// shrink 2, 4 or 8 decodes at that fraction of the size through libjpeg's scaled transform (the card
// writer's first step in shrinking a photo); the bound then holds for the decoded size.
JpegDecoding decodeJpegChecked(const uint8_t* data, std::size_t size, int shrink = 1,
                               PixelLayout layout = PixelLayout::Rgb24);
std::optional<DecodedPicture> decodeJpeg(const uint8_t* data, std::size_t size);
// Only the header: the size the file claims (in the verdict), or why the header is refused.
PictureVerdict readJpegHeader(const uint8_t* data, std::size_t size);
