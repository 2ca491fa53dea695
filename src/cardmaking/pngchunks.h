// A PNG as its decoder is given it: only the chunks its pixels need, and its orientation.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// An eXIf chunk larger than this is dropped: a camera's Exif block fits a JPEG segment of 64 KiB.
inline constexpr std::size_t kMaxPngExif = 65535;

// The PNG's signature and its chunks that make its pixels (the critical chunks, IHDR, PLTE, IDAT,
// IEND and any other the decoder must refuse, and tRNS), the first eXIf of at most kMaxPngExif bytes,
// and nothing after IEND. Text, colour profiles and every other ancillary chunk are dropped before a
// decoder inflates them: a card keeps none of them, and compressed text has no bound of its own. A
// chunk that runs past the file's end is passed on as it is, for the decoder to call the file cut
// short. Bytes that do not start with the PNG signature are returned unchanged.
std::vector<uint8_t> pngForDecoding(std::span<const uint8_t> png);
