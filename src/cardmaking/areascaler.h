// Changing a picture's size: shrinking by area averaging, where every output pixel is the mean of
// the source area it covers, and enlarging smoothly.
#pragma once

#include "picture/picturedecoder.h"

// width and height no larger than the source's; a box filter with fractional edges, so no
// source pixel is dropped and fine patterns blur instead of aliasing.
DecodedPicture scaleDownByArea(const DecodedPicture& source, int32_t width, int32_t height);

// Any other size, at least one side larger: bilinear where a side grows and averaging where it
// shrinks, through Qt's smooth scaling, so an enlarged picture shows no blocks.
DecodedPicture scaleSmoothly(const DecodedPicture& source, int32_t width, int32_t height);
