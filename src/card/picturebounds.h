// The largest picture any player holds, and the largest picture files it reads. Plain constants, so
// every player, the card writer and the maker check a picture against the very same numbers.
#pragma once

#include <cstdint>

// The player keeps at most 12 bytes for every pixel while a game runs (the 32-bit picture, its
// 32-bit thumbnail while that window shows, the window's 32-bit backing store), so 24 million
// pixels (a 6000 x 4000 camera photo) come to about 275 MiB, which with the program's own 60 MiB
// stays well below 512 MiB whatever a card claims.
inline constexpr uint64_t kMaxPicturePixels = 24'000'000;
inline constexpr int32_t kMaxPictureSide = 16384;

// The largest JPEG and BMP files the player reads.
inline constexpr uint64_t kMaxJpegFileSize = 256u * 1024 * 1024;
inline constexpr uint64_t kMaxBmpFileSize = 512u * 1024 * 1024;

inline constexpr bool PictureWithinBounds(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= static_cast<uint64_t>(kMaxPictureSide) &&
           height <= static_cast<uint64_t>(kMaxPictureSide) && width * height <= kMaxPicturePixels;
}
