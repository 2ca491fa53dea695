// The most a card's payloads may declare. A trailer can claim up to 4 GiB for each, and a sparse
// file costs its sender nothing on disk; the player reads a payload whole, so without a bound one
// card could make it hold and unpack gigabytes. Both bounds lie well above anything the player can
// use: the largest picture it opens (24 million pixels, 32 bits each, as a BMP with its headers, or
// a JPEG of that size at any quality) and the largest tune its tune reader takes.
#pragma once

#include <cstdint>

inline constexpr uint32_t kMaxPicturePayload = 128u << 20;
inline constexpr uint32_t kMaxTunePayload = 64u << 20;
