// Shrinking a picture by area averaging: every output pixel is the mean of the source area it covers.
#pragma once

#include "picture/picturedecoder.h"

// width and height no larger than the source's; a box filter with fractional edges, so no
// source pixel is dropped and fine patterns blur instead of aliasing.
DecodedPicture scaleDownByArea(const DecodedPicture& source, int32_t width, int32_t height);
