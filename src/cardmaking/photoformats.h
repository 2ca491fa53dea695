// The pictures a card carries only converted: PNG, GIF, WebP and TIFF through Qt's image readers,
// HEIC through libheif. Each is decoded with its size checked before a pixel is allocated, its
// transparency laid on the card's background, and the orientation it records reported for turning.
#pragma once

#include "cardmaking/picturekind.h"
#include "cardmaking/screenfit.h"
#include "picture/picturedecoder.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

// The most pixels a picture to convert may have, as a 48-megapixel phone photo or a 63-megapixel
// panorama has; it is shrunk for the card. Held as 32-bit pixels while it is converted, that is
// 256 MiB.
inline constexpr int64_t kMaxPhotoPixels = int64_t{64} * 1024 * 1024;
inline constexpr int32_t kMaxPhotoSide = 32768;
// The most memory a conversion may hold at once: the file, the decoder's picture (8 bytes a pixel
// at 16 bits a channel) and the card's copy of it. With the program's own it stays under 512 MiB.
inline constexpr uint64_t kMaxPhotoMemory = uint64_t{400} << 20;

struct PhotoDecoding {
    std::optional<DecodedPicture> picture; // RGB rows as the file stores them; nullopt: refusal says why
    std::string refusal;
    PictureSize stored;       // the picture's size in the file; picture may be smaller
    int orientation = 1;      // the EXIF orientation still to apply; 1 when the decoder applied it
    bool transparent = false; // some pixels were not opaque and are laid on the background
    int frames = 1;           // an animation's frames, of which the first is taken
};

// The size to keep a picture of the given stored size and orientation at, in its stored orientation:
// smaller shrinks it by area averaging as its rows are converted. nullopt: decode nothing, since the
// caller refuses the picture at that size (decodePhoto then returns no picture and no refusal).
using PhotoKeep = std::function<std::optional<PictureSize>(PictureSize stored, int orientation)>;

// kind is Png, Gif, WebP, Tiff or Heic; background is the colour as 0xRRGGBB. Without keep the
// picture is kept whole.
PhotoDecoding decodePhoto(std::span<const uint8_t> file, PictureKind kind, uint32_t background,
                          const PhotoKeep& keep = {});

// The orientation tag in a PNG's eXIf chunk or a WebP's EXIF chunk; 1 when there is none or the
// chunks are damaged.
int pngExifOrientation(std::span<const uint8_t> png);
int webpExifOrientation(std::span<const uint8_t> webp);
