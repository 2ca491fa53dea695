// The signatures of the picture kinds a card is made from.
#include "cardmaking/picturekind.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

// Tells a picture's kind by comparing fixed bytes at fixed offsets, with the first match deciding.
// The length is checked before the bytes are compared, so a file too short for one signature
// simply fails that test and goes on to the next. The words for a kind are string literals, which
// callers need not free.
bool startsWith(std::span<const uint8_t> bytes, std::size_t at, std::string_view text) {
    return bytes.size() >= at + text.size() && std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

// The major brands of HEIF images coded with HEVC, and the general HEIF image brands a phone's
// HEIC file may carry first.
bool isHeifBrand(std::span<const uint8_t> bytes) {
    constexpr std::array<std::string_view, 8> brands = {"heic", "heix", "heim", "heis",
                                                        "hevc", "hevx", "mif1", "msf1"};
    // An ISO file opens with a 4-byte box size and "ftyp", so the major brand is at offset 8. The
    // compatible brands after it are not looked at.
    return std::any_of(brands.begin(), brands.end(),
                       [bytes](std::string_view brand) { return startsWith(bytes, 8, brand); });
}

} // namespace

PictureKind pictureKindOf(std::span<const uint8_t> bytes) {
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return PictureKind::Jpeg;
    if (startsWith(bytes, 0, "BM"))
        return PictureKind::Bmp;
    if (startsWith(bytes, 0, std::string_view("\x89PNG\r\n\x1A\n", 8)))
        return PictureKind::Png;
    if (startsWith(bytes, 0, "GIF87a") || startsWith(bytes, 0, "GIF89a"))
        return PictureKind::Gif;
    // Bytes 4 to 7 hold the RIFF size, which varies by file and is skipped.
    if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP"))
        return PictureKind::WebP;
    // The explicit lengths keep the zero bytes: taken as a plain C string, the second signature
    // would end after "MM" and match far too much.
    if (startsWith(bytes, 0, std::string_view("II*\0", 4)) ||
        startsWith(bytes, 0, std::string_view("MM\0*", 4)))
        return PictureKind::Tiff;
    if (startsWith(bytes, 4, "ftyp") && isHeifBrand(bytes))
        return PictureKind::Heic;
    return PictureKind::Unknown;
}

const char* pictureKindName(PictureKind kind) {
    switch (kind) {
    case PictureKind::Jpeg:
        return "JPEG";
    case PictureKind::Bmp:
        return "BMP";
    case PictureKind::Png:
        return "PNG";
    case PictureKind::Gif:
        return "GIF";
    case PictureKind::WebP:
        return "WebP";
    case PictureKind::Tiff:
        return "TIFF";
    case PictureKind::Heic:
        return "HEIC";
    case PictureKind::Unknown:
        break;
    }
    return "unknown";
}

// This text is not built from the enum, so a newly accepted kind has to be added here by hand.
const char* acceptedPictureKinds() {
    return "JPEG, PNG, HEIC, WebP, GIF, TIFF or BMP";
}
