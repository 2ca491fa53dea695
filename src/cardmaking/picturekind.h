// What kind of picture a file is, told by its first bytes, never by its name.
#pragma once

#include <cstdint>
#include <span>

// JPEG and BMP go on a card as they are, or rewritten in their own kind; the others are converted
// to the card's JPEG, since the player reads only those two.
enum class PictureKind { Jpeg, Bmp, Png, Gif, WebP, Tiff, Heic, Unknown };

// JPEG starts FF D8 FF, BMP "BM", PNG its eight-byte signature, GIF "GIF87a" or "GIF89a", WebP a RIFF
// header of form "WEBP", TIFF "II*\0" or "MM\0*", HEIC an ISO box "ftyp" of a HEIF image brand.
PictureKind pictureKindOf(std::span<const uint8_t> bytes);

// "JPEG", "PNG", ...; "unknown" for Unknown.
const char* pictureKindName(PictureKind kind);

// The kinds a card is made from, in words for a refusal: "JPEG, PNG, HEIC, WebP, GIF, TIFF or BMP".
const char* acceptedPictureKinds();
