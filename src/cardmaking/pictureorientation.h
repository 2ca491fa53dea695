// The EXIF orientation of a camera JPEG, and turning a picture the way it asks.
#pragma once

#include "picture/picturedecoder.h"

#include <cstdint>
#include <span>

// The orientation tag (1 to 8) of the file's first Exif segment; 1 when there is none or it is
// damaged. 1 is upright, 3 turned 180 degrees, 6 and 8 turned a quarter, 2, 4, 5 and 7 mirrored.
int exifOrientation(std::span<const uint8_t> jpeg);
// The same tag in an Exif block's TIFF structure ("II*\0" or "MM\0*" and its first directory), as
// PNG's eXIf chunk and WebP's EXIF chunk hold it.
int exifOrientationInTiff(std::span<const uint8_t> tiff);

// The picture as it is meant to be seen: orientation 1 returns a copy.
DecodedPicture orientPicture(const DecodedPicture& stored, int orientation);

// Words for what orientPicture did: "turned 90°", "mirrored", ...; empty for 1.
const char* orientationWords(int orientation);
