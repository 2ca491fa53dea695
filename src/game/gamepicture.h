// A picture the game owns: 32-bit pixels, one word 0xXXRRGGBB in the machine's byte order (blue,
// green, red, unused in memory), rows from the top, no padding. Both front ends draw straight from
// it: Qt wraps it as Format_RGB32, Windows hands it to a top-down 32-bit DIB.
#pragma once

#include "puzzle/pictureview.h"

#include <cstdint>
#include <vector>

struct GamePicture {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Pixels; // Width * Height * 4 bytes

    static constexpr int32_t BytesPerPixel = 4;
    std::ptrdiff_t Stride() const { return static_cast<std::ptrdiff_t>(Width) * BytesPerPixel; }
    bool Empty() const { return Width <= 0 || Height <= 0 || Pixels.empty(); }
    // The model's view, through which Layout bevels the picture in place.
    PictureView View() { return PictureView{Width, Height, Pixels.data(), Stride(), BytesPerPixel}; }
    const uint8_t* Row(int32_t y) const { return Pixels.data() + static_cast<std::ptrdiff_t>(y) * Stride(); }
};
