// Writes the test pictures with libjpeg, the way cameras, phones and print shops write them.
#include "photomaker.h"

#include "convertedphotos.h"
#include "picture/jpegencoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace {

using Bytes = std::vector<uint8_t>;

// The JPEG and BMP writers here sample one formula, photoColourAt, at pixel centres, so their
// files show the same picture. makePhoto turns a kind's name into a call of encode or bmp and
// passes names it does not handle to makeConvertedPhoto. encode walks the stored pixels, has
// seenAt tell where each is seen and colours it for that place; the EXIF block from
// exifWithOrientation then tells a reader how to turn the picture back.
uint8_t clampByte(double v) {
    // The clamp works on the rounded long, before narrowing, so 260.2 becomes 255 and -3 becomes 0
    // instead of wrapping.
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

} // namespace

// After the EXIF definition of each orientation: which side of the seen picture the stored row 0
// and column 0 lie on.
void seenAt(int orientation, int sx, int sy, int seenWidth, int seenHeight, int& dx, int& dy) {
    // From 5 on the axes swap: sy decides dx and sx decides dy, so the stored width is the seen
    // height. With orientation 6 and a seen size of 4 x 3, stored (0, 0) lands at (3, 0), the
    // top-right corner. Orientation 0, used for files without a tag, takes the default.
    switch (orientation) {
    case 2: // row 0 top, column 0 right
        dx = seenWidth - 1 - sx, dy = sy;
        break;
    case 3: // row 0 bottom, column 0 right
        dx = seenWidth - 1 - sx, dy = seenHeight - 1 - sy;
        break;
    case 4: // row 0 bottom, column 0 left
        dx = sx, dy = seenHeight - 1 - sy;
        break;
    case 5: // row 0 left, column 0 top
        dx = sy, dy = sx;
        break;
    case 6: // row 0 right, column 0 top
        dx = seenWidth - 1 - sy, dy = sx;
        break;
    case 7: // row 0 right, column 0 bottom
        dx = seenWidth - 1 - sy, dy = seenHeight - 1 - sx;
        break;
    case 8: // row 0 left, column 0 bottom
        dx = sy, dy = seenHeight - 1 - sx;
        break;
    default: // row 0 top, column 0 left
        dx = sx, dy = sy;
        break;
    }
}

// Only IFD0 with the orientation tag, little- or big-endian.
std::vector<uint8_t> exifWithOrientation(int orientation, bool bigEndian) {
    Bytes b = {'E', 'x', 'i', 'f', 0, 0};
    const auto put16 = [&](unsigned v) {
        if (bigEndian) {
            b.push_back(static_cast<uint8_t>(v >> 8));
            b.push_back(static_cast<uint8_t>(v));
        } else {
            b.push_back(static_cast<uint8_t>(v));
            b.push_back(static_cast<uint8_t>(v >> 8));
        }
    };
    // Built from put16, so only the order of the halves is chosen here: 8 becomes 00 00 00 08
    // big-endian and 08 00 00 00 little-endian.
    const auto put32 = [&](unsigned v) {
        if (bigEndian) {
            put16(v >> 16);
            put16(v & 0xFFFF);
        } else {
            put16(v & 0xFFFF);
            put16(v >> 16);
        }
    };
    b.push_back(bigEndian ? 'M' : 'I');
    b.push_back(bigEndian ? 'M' : 'I');
    put16(42);
    // Offsets count from the byte order mark, not from "Exif": mark, 42 and this field take 2 + 2
    // + 4 bytes, so the directory starts at 8.
    put32(8);
    put16(2); // two entries: a resolution unit before the orientation, as cameras write
    // The value field is four bytes wide, and a 16-bit value fills its first two in either byte
    // order; hence the value and then a zero, not one put32.
    put16(0x0128), put16(3), put32(1), put16(2), put16(0);
    put16(0x0112), put16(3), put32(1), put16(static_cast<unsigned>(orientation)), put16(0);
    // No further directory follows.
    put32(0);
    return b;
}

namespace {

enum class Layout { Rgb, Grey, CmykAdobe, CmykPlain, Ycck };

// Sensor-like grain, the same for every run: what makes a camera's JPEG several megabytes.
int grain(int x, int y, int channel) {
    // Unsigned arithmetic wraps by definition, so the grain is the same on each platform. The
    // channel takes part so that red, green and blue get different grain.
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
                 static_cast<uint32_t>(channel) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // The remainder is 0 to 24, so the grain lies between -12 and 12.
    return static_cast<int>(h % 25) - 12;
}

// The stored size is what the JPEG header states; the seen size is what the picture measures once
// turned. For orientations 5 to 8 the caller must pass them with width and height swapped.
// Orientation 0 writes no EXIF block.
Bytes encode(int storedWidth, int storedHeight, int orientation, Layout layout, bool progressive,
             int seenWidth, int seenHeight, bool grainy = false, bool arithmetic = false) {
    const bool four = layout == Layout::CmykAdobe || layout == Layout::CmykPlain || layout == Layout::Ycck;
    const int components = layout == Layout::Grey ? 1 : four ? 4 : 3;
    JpegSettings settings;
    settings.width = storedWidth;
    settings.height = storedHeight;
    settings.components = components;
    settings.quality = 92;
    settings.ycck = layout == Layout::Ycck;
    // Print shops keep full resolution in every ink.
    settings.fullResolution = four;
    settings.progressive = progressive;
    settings.adjust = [&](jpeg_compress_struct& cinfo) {
        // libjpeg turns this marker on by itself for CMYK, so the plain kind has to turn it off.
        if (layout == Layout::CmykPlain)
            cinfo.write_Adobe_marker = FALSE;
        cinfo.arith_code = arithmetic ? TRUE : FALSE;
    };
    // Orientations 1 to 4 are written little-endian and 5 to 8 big-endian, so the set covers both
    // byte orders.
    if (orientation != 0)
        settings.markers.emplace_back(JPEG_APP0 + 1, exifWithOrientation(orientation, orientation >= 5));
    // One row buffer serves the whole picture: each call overwrites the row returned before it.
    Bytes row(static_cast<std::size_t>(storedWidth * components));
    return encodeJpeg(settings, [&](int32_t sy) -> const uint8_t* {
        for (int sx = 0; sx < storedWidth; ++sx) {
            int dx = 0, dy = 0;
            seenAt(orientation, sx, sy, seenWidth, seenHeight, dx, dy);
            // The half moves the sample to the pixel's centre: at width 4, u runs 0.125, 0.375,
            // 0.625, 0.875 and never reaches 1.
            const PhotoColour c = photoColourAt((dx + 0.5) / seenWidth, (dy + 0.5) / seenHeight);
            uint8_t* p = row.data() + static_cast<std::size_t>(sx * components);
            if (layout == Layout::Grey) {
                // The weights add up to 1, so a grey input keeps its value.
                p[0] = clampByte(0.299 * c.r + 0.587 * c.g + 0.114 * c.b);
            } else if (!four && grainy) {
                // Grain follows the stored pixel, not the seen one. The picture's channels stay
                // within 30 to 230, so 12 either way does not reach the clamp's limits.
                p[0] = clampByte(c.r + grain(sx, sy, 0));
                p[1] = clampByte(c.g + grain(sx, sy, 1));
                p[2] = clampByte(c.b + grain(sx, sy, 2));
            } else if (!four) {
                p[0] = c.r, p[1] = c.g, p[2] = c.b;
            } else {
                // Black takes what the three inks share, as a print shop's separation does.
                const int k = 255 - std::max({c.r, c.g, c.b});
                const auto ink = [k](int channel) -> uint8_t {
                    // Pure black would divide by zero, so it uses black ink alone. Otherwise the
                    // inks are stretched over what black leaves: (200, 100, 50) gives k = 55 and
                    // inks 0, 128 and 191.
                    return k == 255 ? 0 : clampByte((255.0 - channel - k) * 255.0 / (255.0 - k));
                };
                const uint8_t cmyk[4] = {ink(c.r), ink(c.g), ink(c.b), static_cast<uint8_t>(k)};
                // Adobe's files (and so every YCCK file) hold the inks inverted.
                const bool inverted = layout != Layout::CmykPlain;
                for (int i = 0; i < 4; ++i)
                    p[i] = inverted ? static_cast<uint8_t>(255 - cmyk[i]) : cmyk[i];
            }
        }
        return row.data();
    });
}

Bytes bmp(int width, int height) {
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored in
    // 16.
    const int stride = (width * 3 + 3) / 4 * 4;
    // The pixels start after a 14-byte file header and a 40-byte info header.
    const uint32_t size = 54 + static_cast<uint32_t>(stride * height);
    Bytes b(size, 0);
    const auto put32 = [&b](std::size_t at, uint32_t v) {
        // Written byte by byte, lowest first, so the host's byte order does not matter.
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    // A positive height means the rows are stored from the bottom up, which the row address below
    // must match.
    put32(22, static_cast<uint32_t>(height));
    // One plane, 24 bits per pixel. Header fields not set here keep the buffer's zeros, which for
    // compression means none.
    b[26] = 1, b[28] = 24;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = b.data() + 54 + static_cast<std::size_t>((height - 1 - y) * stride);
        for (int x = 0; x < width; ++x) {
            const PhotoColour c = photoColourAt((x + 0.5) / width, (y + 0.5) / height);
            // BMP stores blue first.
            row[x * 3] = c.b, row[x * 3 + 1] = c.g, row[x * 3 + 2] = c.r;
        }
    }
    return b;
}

} // namespace

PhotoColour photoColourAt(double u, double v) {
    // Red and green run from 30 to 230, blue from 220 down to 40, so no channel is clipped and the
    // slopes stay linear.
    return {clampByte(30 + 200 * u), clampByte(30 + 200 * v), clampByte(220 - 90 * u - 90 * v)};
}

const std::vector<std::string>& photoKinds() {
    static const std::vector<std::string> kinds = {
        "rgb",        "progressive",  "grey",        "cmyk",       "cmyk-plain",   "ycck",
        "orient1",    "orient2",      "orient3",     "orient4",    "orient5",      "orient6",
        "orient7",    "orient8",      "truncated",   "bmp",        "camera",       "arithmetic",
        "png",        "png-alpha",    "png-orient6", "gif",        "gif-alpha",    "webp",
        "webp-alpha", "webp-orient5", "tiff",        "tiff-alpha", "tiff-orient8", "heic",
        "heic-alpha", "heic-orient6"};
    return kinds;
}

Bytes makePhoto(const std::string& kind, int width, int height) {
    if (width <= 0 || height <= 0)
        return {};
    if (kind == "rgb")
        return encode(width, height, 0, Layout::Rgb, false, width, height);
    if (kind == "camera")
        return encode(width, height, 0, Layout::Rgb, false, width, height, true);
    if (kind == "progressive")
        return encode(width, height, 0, Layout::Rgb, true, width, height);
    if (kind == "arithmetic")
        return encode(width, height, 0, Layout::Rgb, false, width, height, false, true);
    if (kind == "grey")
        return encode(width, height, 0, Layout::Grey, false, width, height);
    if (kind == "cmyk")
        return encode(width, height, 0, Layout::CmykAdobe, false, width, height);
    if (kind == "cmyk-plain")
        return encode(width, height, 0, Layout::CmykPlain, false, width, height);
    if (kind == "ycck")
        return encode(width, height, 0, Layout::Ycck, false, width, height);
    // The length is tested before kind[6] is read. Names such as png-orient6 do not start with
    // "orient" and go on to the converted kinds.
    if (kind.size() == 7 && kind.starts_with("orient") && kind[6] >= '1' && kind[6] <= '8') {
        const int orientation = kind[6] - '0';
        const bool turned = orientation >= 5;
        // width and height are the seen size, so a quarter turn swaps them for storage only.
        return encode(turned ? height : width, turned ? width : height, orientation, Layout::Rgb, false,
                      width, height);
    }
    if (kind == "truncated") {
        Bytes whole = encode(width, height, 0, Layout::Rgb, false, width, height);
        // A file of 1000 bytes keeps its first 600; with the end marker it has 602, so it ends
        // formally while its image data is short.
        whole.resize(whole.size() * 3 / 5);
        whole.push_back(0xFF);
        whole.push_back(0xD9);
        return whole;
    }
    if (kind == "bmp")
        return bmp(width, height);
    return makeConvertedPhoto(kind, width, height);
}
