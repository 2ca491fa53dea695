// Writing a prepared picture back to a file the player reads.
#pragma once

#include "picture/picturedecoder.h"

#include <cstdint>
#include <vector>

// Quality 92 without chroma subsampling: the player shows the picture pixel for pixel, where 4:2:0
// would smear the colour of fine edges over two pixels, and at this size the full-resolution colour
// costs only a few hundred kilobytes next to the player itself.
inline constexpr int kCardJpegQuality = 92;

std::vector<uint8_t> encodeCardJpeg(const DecodedPicture& picture);
// A bottom-up 24-bit Windows bitmap.
std::vector<uint8_t> encodeCardBmp(const DecodedPicture& picture);
