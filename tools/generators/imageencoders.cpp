// PNG and BMP encoding by hand, so the committed assets come out the same on every machine.
#include "imageencoders.h"

#include "bytebuffer.h"

#include <array>

namespace {

uint32_t crc32(const uint8_t* data, size_t size) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

uint32_t adler32(const std::vector<uint8_t>& data) {
    uint32_t a = 1, b = 0;
    for (uint8_t v : data) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void pngChunk(ByteBuffer& out, const char* type, const std::vector<uint8_t>& data) {
    out.be32(static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.tag(type);
    out.append(data);
    out.be32(crc32(out.bytes().data() + start, out.size() - start));
}

// A zlib stream made of stored deflate blocks.
std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& raw) {
    ByteBuffer z;
    z.u8(0x78);
    z.u8(0x01);
    size_t pos = 0;
    do {
        size_t n = raw.size() - pos;
        if (n > 65535)
            n = 65535;
        bool last = pos + n == raw.size();
        z.u8(last ? 1 : 0);
        z.le16(static_cast<uint16_t>(n));
        z.le16(static_cast<uint16_t>(~n));
        z.append(raw.data() + pos, n);
        pos += n;
    } while (pos < raw.size());
    z.be32(adler32(raw));
    return std::move(z.bytes());
}

void bmpHeaders(ByteBuffer& out, int width, int height, int bitsPerPixel, uint32_t colors,
                uint32_t imageSize) {
    uint32_t offBits = 14 + 40 + colors * 4;
    out.tag("BM");
    out.le32(offBits + imageSize);
    out.le32(0);
    out.le32(offBits);
    out.le32(40);
    out.le32(static_cast<uint32_t>(width));
    out.le32(static_cast<uint32_t>(height)); // positive: rows stored from the bottom
    out.le16(1);
    out.le16(static_cast<uint16_t>(bitsPerPixel));
    out.le32(0); // BI_RGB
    out.le32(imageSize);
    out.le32(2835); // 72 dots per inch
    out.le32(2835);
    out.le32(colors);
    out.le32(colors);
}

} // namespace

std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgba) {
    ByteBuffer out;
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.append(signature, sizeof signature);

    ByteBuffer ihdr;
    ihdr.be32(static_cast<uint32_t>(width));
    ihdr.be32(static_cast<uint32_t>(height));
    ihdr.u8(8); // bits per sample
    ihdr.u8(6); // truecolour with alpha
    ihdr.u8(0);
    ihdr.u8(0);
    ihdr.u8(0);
    pngChunk(out, "IHDR", ihdr.bytes());

    std::vector<uint8_t> raw;
    size_t rowBytes = static_cast<size_t>(width) * 4;
    raw.reserve((rowBytes + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // filter: none
        raw.insert(raw.end(), rgba.begin() + y * rowBytes, rgba.begin() + (y + 1) * rowBytes);
    }
    pngChunk(out, "IDAT", zlibStored(raw));
    pngChunk(out, "IEND", {});
    return std::move(out.bytes());
}

std::vector<uint8_t> encodeBmp8(int width, int height, const std::vector<PaletteColor>& palette,
                                const std::vector<uint8_t>& indices) {
    size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
    ByteBuffer out;
    bmpHeaders(out, width, height, 8, static_cast<uint32_t>(palette.size()),
               static_cast<uint32_t>(stride * height));
    for (const PaletteColor& c : palette) {
        out.u8(c.b);
        out.u8(c.g);
        out.u8(c.r);
        out.u8(0);
    }
    for (int y = height - 1; y >= 0; --y) {
        out.append(indices.data() + static_cast<size_t>(y) * width, width);
        for (size_t pad = width; pad < stride; ++pad)
            out.u8(0);
    }
    return std::move(out.bytes());
}

std::vector<uint8_t> encodeBmp24(int width, int height, const std::vector<uint8_t>& rgb) {
    size_t rowBytes = static_cast<size_t>(width) * 3;
    size_t stride = (rowBytes + 3) & ~size_t{3};
    ByteBuffer out;
    out.bytes().reserve(54 + stride * height);
    bmpHeaders(out, width, height, 24, 0, static_cast<uint32_t>(stride * height));
    std::vector<uint8_t> row(stride, 0);
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* src = rgb.data() + static_cast<size_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            row[3 * x] = src[3 * x + 2];
            row[3 * x + 1] = src[3 * x + 1];
            row[3 * x + 2] = src[3 * x];
        }
        out.append(row);
    }
    return std::move(out.bytes());
}
