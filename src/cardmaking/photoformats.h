// The pictures a card carries only converted: PNG, GIF, WebP and TIFF through Qt's image readers,
// HEIC through libheif. Each is decoded with its size checked before a pixel is allocated, its
// transparency laid on the card's background, and the orientation it records reported for turning.
#pragma once

#include "cardmaking/picturekind.h"
#include "cardmaking/screenfit.h"
#include "picture/picturedecoder.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The most pixels a picture to convert may have, as a 48-megapixel phone photo or a 63-megapixel
// panorama has; it is shrunk for the card. Held as 32-bit pixels while it is converted, that is
// 256 MiB.
inline constexpr int64_t kMaxPhotoPixels = int64_t{64} * 1024 * 1024;
inline constexpr int32_t kMaxPhotoSide = 32768;

struct PhotoDecoding {
    std::optional<DecodedPicture> picture; // RGB rows as the file stores them; nullopt: refusal says why
    std::string refusal;
    PictureSize stored;
    int orientation = 1;      // the EXIF orientation still to apply; 1 when the decoder applied it
    bool transparent = false; // some pixels were not opaque and are laid on the background
    int frames = 1;           // an animation's frames, of which the first is taken
};

// kind is Png, Gif, WebP, Tiff or Heic; background is the colour as 0xRRGGBB.
PhotoDecoding decodePhoto(std::span<const uint8_t> file, PictureKind kind, uint32_t background);

// The orientation tag in a PNG's eXIf chunk or a WebP's EXIF chunk; 1 when there is none or the
// chunks are damaged.
int pngExifOrientation(std::span<const uint8_t> png);
int webpExifOrientation(std::span<const uint8_t> webp);
