// Test pictures of the kinds a card carries only converted: PNG, GIF, WebP, TIFF and HEIC, written
// with Qt's image writers, libheif's encoder and, for GIF, which Qt does not write, by hand.
#pragma once

#include "photomaker.h"

#include <cstdint>
#include <string>
#include <vector>

// KIND, KIND-alpha or KIND-orientN for KIND png, webp, tiff or heic; gif and gif-alpha. See photoKinds.
std::vector<uint8_t> makeConvertedPhoto(const std::string& kind, int width, int height);

// The stored pixel (sx, sy) of a picture turned by an EXIF orientation lies at (dx, dy) of the
// picture as seen.
void seenAt(int orientation, int sx, int sy, int seenWidth, int seenHeight, int& dx, int& dy);

// An APP1 Exif body ("Exif\0\0", then a TIFF structure) holding only the orientation tag.
std::vector<uint8_t> exifWithOrientation(int orientation, bool bigEndian);
