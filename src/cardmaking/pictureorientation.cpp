// Reads the orientation tag from a JPEG's Exif segment and applies it to decoded pixels.
#include "cardmaking/pictureorientation.h"

#include <cstddef>

namespace {

// Finds the orientation a picture records and rearranges its pixels to suit. The JPEG walk locates
// the Exif segment and passes its TIFF block to the directory search, which reads numbers in the
// block's own byte order; whatever is missing or malformed comes out as 1, upright. Reader's
// number methods do no bounds check, so has must succeed for a range before it is read.
struct Reader {
    std::span<const uint8_t> bytes;
    bool bigEndian = false;

    bool has(std::size_t at, std::size_t count) const {
        // Subtracting after the first test avoids overflow: an offset taken from the file could
        // make at + count wrap round and seem to fit.
        return at <= bytes.size() && count <= bytes.size() - at;
    }
    uint32_t u16(std::size_t at) const {
        return bigEndian ? (bytes[at] << 8 | bytes[at + 1]) : (bytes[at] | bytes[at + 1] << 8);
    }
    uint32_t u32(std::size_t at) const {
        return bigEndian ? (u16(at) << 16 | u16(at + 2)) : (u16(at) | u16(at + 2) << 16);
    }
};

} // namespace

int exifOrientationInTiff(std::span<const uint8_t> tiff) {
    Reader r{tiff};
    if (!r.has(0, 8))
        return 1;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        r.bigEndian = true;
    else if (!(tiff[0] == 'I' && tiff[1] == 'I'))
        return 1;
    if (r.u16(2) != 42)
        return 1;
    const std::size_t ifd = r.u32(4);
    if (!r.has(ifd, 2))
        return 1;
    const std::size_t entries = r.u16(ifd);
    for (std::size_t i = 0; i < entries; ++i) {
        // Entries of 12 bytes follow the 2-byte count: with the directory at 8, they start at 10,
        // 22, 34 and so on.
        const std::size_t at = ifd + 2 + i * 12;
        if (!r.has(at, 12))
            return 1;
        // Tag 0x0112, type SHORT, one value, held in the entry itself.
        if (r.u16(at) == 0x0112) {
            if (r.u16(at + 2) != 3 || r.u32(at + 4) != 1)
                return 1;
            // A SHORT fills the first two bytes of the 4-byte value field in either byte order.
            // Big-endian 00 06 00 00 is read as 6, where u32 would give 393216.
            const uint32_t value = r.u16(at + 8);
            return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
        }
    }
    return 1;
}

int exifOrientation(std::span<const uint8_t> jpeg) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return 1;
    std::size_t at = 2;
    // Walk the segments before the first scan; the Exif segment comes early in every camera file.
    while (at + 4 <= jpeg.size()) {
        if (jpeg[at] != 0xFF)
            return 1;
        const uint8_t marker = jpeg[at + 1];
        // A marker may be preceded by extra FF fill bytes, so step one byte and look again.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return 1;
        // The length counts its own two bytes but not the marker. A segment at 2 with length 16
        // has a 14-byte body at 6, and the next marker is at 20; a length below 2 would make the
        // body size wrap.
        const std::size_t length = static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3];
        if (length < 2 || at + 2 + length > jpeg.size())
            return 1;
        const auto body = jpeg.subspan(at + 4, length - 2);
        static constexpr uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0};
        // The same marker also carries other data, such as XMP, so a segment without the Exif
        // header is passed over.
        if (marker == 0xE1 && body.size() >= 6 && std::equal(exif, exif + 6, body.begin()))
            return exifOrientationInTiff(body.subspan(6));
        at += 2 + length;
    }
    return 1;
}

DecodedPicture orientPicture(const DecodedPicture& stored, int orientation) {
    if (orientation < 2 || orientation > 8)
        return stored;
    // Orientations 5 to 8 swap the sides, so a stored 3 x 2 picture becomes 2 x 3.
    const bool turned = orientation >= 5;
    const int32_t sw = stored.width, sh = stored.height;
    DecodedPicture seen;
    seen.width = turned ? sh : sw;
    seen.height = turned ? sw : sh;
    seen.rgb.resize(stored.rgb.size());
    const int32_t w = seen.width, h = seen.height;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* out = seen.rgb.data() + static_cast<std::size_t>(y) * w * 3;
        for (int32_t x = 0; x < w; ++x, out += 3) {
            // The stored pixel that lands at (x, y) once the picture is turned upright.
            int32_t sx = x, sy = y;
            switch (orientation) {
            case 2:
                sx = sw - 1 - x;
                break;
            case 3:
                sx = sw - 1 - x, sy = sh - 1 - y;
                break;
            case 4:
                sy = sh - 1 - y;
                break;
            case 5:
                sx = y, sy = x;
                break;
            case 6:
                // With 3 x 2 stored, the new top left (0, 0) comes from (0, 1), the stored bottom
                // left: a quarter turn clockwise.
                sx = y, sy = sh - 1 - x;
                break;
            case 7:
                sx = sw - 1 - y, sy = sh - 1 - x;
                break;
            case 8:
                // Here the new top left comes from (2, 0), the stored top right: a quarter turn
                // the other way.
                sx = sw - 1 - y, sy = x;
                break;
            default:
                break;
            }
            // The index uses the stored width sw, not w, which differs once the sides are swapped.
            const uint8_t* in = stored.rgb.data() + (static_cast<std::size_t>(sy) * sw + sx) * 3;
            out[0] = in[0], out[1] = in[1], out[2] = in[2];
        }
    }
    return seen;
}

// Values outside 2 to 8 give empty words, matching orientPicture, which returns such pictures
// unturned.
const char* orientationWords(int orientation) {
    switch (orientation) {
    case 2:
        return "mirrored";
    case 3:
        return "turned 180\u00B0";
    case 4:
        return "mirrored upside down";
    case 5:
        return "turned 90\u00B0 and mirrored";
    case 6:
        return "turned 90\u00B0";
    case 7:
        return "turned 270\u00B0 and mirrored";
    case 8:
        return "turned 270\u00B0";
    default:
        return "";
    }
}
