// Encoders for the picture files the generators write: PNG with an alpha channel, 8-bit and 24-bit BMP.
#pragma once

#include <cstdint>
#include <vector>

struct PaletteColor {
    uint8_t r, g, b;
};

// rgba holds width*height pixels of 4 bytes (red, green, blue, alpha), rows from the top.
// The image data is stored uncompressed, or compressed by our own plain encoder, so the bytes never
// depend on a compression library's version.
std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgba,
                               bool compressed = false);

// indices holds width*height palette indices, rows from the top.
std::vector<uint8_t> encodeBmp8(int width, int height, const std::vector<PaletteColor>& palette,
                                const std::vector<uint8_t>& indices);

// rgb holds width*height pixels of 3 bytes (red, green, blue), rows from the top.
std::vector<uint8_t> encodeBmp24(int width, int height, const std::vector<uint8_t>& rgb);
