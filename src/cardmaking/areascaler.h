// Changing a picture's size: shrinking by area averaging, where every output pixel is the mean of
// the source area it covers, and enlarging smoothly.
#pragma once

#include "picture/picturedecoder.h"

#include <functional>

// Row y of a picture as RGB (3 bytes a pixel); asked for top to bottom, each row once.
using RgbRows = std::function<const uint8_t*(int32_t y)>;

// width and height no larger than the source's; a box filter with fractional edges, so no
// source pixel is dropped and fine patterns blur instead of aliasing.
DecodedPicture scaleDownByArea(const DecodedPicture& source, int32_t width, int32_t height);
// The same from a picture handed out row by row, so that a decoder's rows are shrunk as they come
// and the whole picture never exists a second time.
DecodedPicture scaleDownByArea(int32_t sourceWidth, int32_t sourceHeight, const RgbRows& sourceRow,
                               int32_t width, int32_t height);

// Any other size, at least one side larger: bilinear where a side grows and averaging where it
// shrinks, through Qt's smooth scaling, so an enlarged picture shows no blocks.
DecodedPicture scaleSmoothly(const DecodedPicture& source, int32_t width, int32_t height);
