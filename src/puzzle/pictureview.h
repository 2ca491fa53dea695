// A picture seen by the model: 3 or 4 bytes a pixel (red, green and blue in the first three, in
// whatever order), rows addressed from the top.
#pragma once

#include <cstddef>
#include <cstdint>

struct PictureView {
    int32_t Width = 0;
    int32_t Height = 0;
    uint8_t* Pixels = nullptr; // first byte of row 0
    std::ptrdiff_t Stride = 0; // bytes from one row to the next
    int32_t BytesPerPixel = 3; // 4 for a 32-bit picture, whose fourth byte is left alone

    uint8_t* Row(int32_t y) const { return Pixels + static_cast<std::ptrdiff_t>(y) * Stride; }
};
