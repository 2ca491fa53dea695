// PNG and BMP encoding by hand, so the committed assets come out the same on every machine.
#include "imageencoders.h"

#include "bytebuffer.h"

#include <array>

namespace {

// Builds PNG and BMP files in memory from raw pixels. For PNG, the rows are gathered into one
// filtered byte string, wrapped as a zlib stream either stored or compressed with fixed Huffman
// codes, and framed in chunks that carry their own CRC. The BMP encoders share one header writer
// and store rows from the bottom up, padded to four bytes. Input sizes are not checked: the caller
// must pass as many pixel bytes as width and height call for.
uint32_t crc32(const uint8_t* data, size_t size) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            // Eight shift steps work out what one byte does to the checksum, lowest bit first, so
            // the main loop can take a byte at a time.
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
        // Reducing after each byte keeps both sums below 65521, so neither can overflow and each
        // fits its 16-bit half. The single byte 97 gives a = 98 and b = 98, hence 0x00620062.
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void pngChunk(ByteBuffer& out, const char* type, const std::vector<uint8_t>& data) {
    out.be32(static_cast<uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, so its start is marked after the
    // length is written.
    size_t start = out.size();
    out.tag(type);
    out.append(data);
    out.be32(crc32(out.bytes().data() + start, out.size() - start));
}

// A zlib stream made of stored deflate blocks.
std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& raw) {
    ByteBuffer z;
    // Deflate with a 32K window; the second byte makes the pair, read as 0x7801, a multiple of 31
    // as zlib requires.
    z.u8(0x78);
    z.u8(0x01);
    size_t pos = 0;
    // A stored block holds at most 65535 bytes, so 70000 bytes become blocks of 65535 and 4465.
    // Running the body before the test gives empty input its one final block of length zero.
    do {
        size_t n = raw.size() - pos;
        if (n > 65535)
            n = 65535;
        bool last = pos + n == raw.size();
        z.u8(last ? 1 : 0);
        z.le16(static_cast<uint16_t>(n));
        // The complement of the length follows it as a check for the decoder.
        z.le16(static_cast<uint16_t>(~n));
        z.append(raw.data() + pos, n);
        pos += n;
    } while (pos < raw.size());
    z.be32(adler32(raw));
    return std::move(z.bytes());
}

// Bits of a deflate stream, first bit lowest.
class BitWriter {
public:
    void bits(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            // used_ counts the bits taken in the last byte; zero means a new byte is due. New
            // bytes start as zero, so unused bits at the end of the stream are zero padding.
            if (used_ == 0)
                bytes_.push_back(0);
            bytes_.back() |= static_cast<uint8_t>(((value >> i) & 1) << used_);
            used_ = (used_ + 1) % 8;
        }
    }
    // Huffman codes go first bit highest.
    void code(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i)
            bits((value >> i) & 1, 1);
    }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int used_ = 0;
};

// A literal or length symbol in the fixed Huffman code.
void fixedSymbol(BitWriter& out, int symbol) {
    // Code lengths differ by range: 8, 9, 7 and 8 bits. Literal 65 is sent as 0x71 in 8 bits, and
    // the end marker 256 as seven zero bits.
    if (symbol < 144)
        out.code(0x30 + symbol, 8);
    else if (symbol < 256)
        out.code(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        out.code(symbol - 256, 7);
    else
        out.code(0xC0 + symbol - 280, 8);
}

// Takes lengths from 3 to 258 and distances from 1 to 32768; smaller values would run the searches
// below off the front of their tables.
void fixedMatch(BitWriter& out, int length, int distance) {
    static const int lengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int lengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const int distanceBase[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                       33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                       1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    // Searching from the top finds the largest base that fits, so 258 gets its own symbol without
    // extra bits. Length 20 stops at base 19, l = 12: symbol 269, then the remainder 1 in two
    // extra bits.
    int l = 28;
    while (lengthBase[l] > length)
        --l;
    fixedSymbol(out, 257 + l);
    out.bits(static_cast<uint32_t>(length - lengthBase[l]), lengthExtra[l]);
    int d = 29;
    while (distanceBase[d] > distance)
        --d;
    out.code(static_cast<uint32_t>(d), 5);
    // From code 4 on, each pair of codes has one more extra bit. Distance 100 falls to base 97,
    // code 13, with remainder 3 in 13 / 2 - 1 = 5 bits.
    out.bits(static_cast<uint32_t>(distance - distanceBase[d]), d < 4 ? 0 : d / 2 - 1);
}

// A zlib stream of one fixed-Huffman block, matching greedily against the last place each three
// bytes were seen: our own few lines, so the bytes never depend on a compression library.
std::vector<uint8_t> zlibFixed(const std::vector<uint8_t>& raw) {
    BitWriter out;
    out.bits(1, 1); // the last block
    out.bits(1, 2); // fixed codes
    constexpr int Window = 32768, MaxLength = 258;
    std::vector<int> lastSeen(1 << 16, -1);
    // Different triples can share a key, so a hit is just a hint and the bytes are compared below.
    // It reads up to i + 2, hence the i + 3 checks before each use.
    const auto key = [&](std::size_t i) { return (raw[i] << 8 ^ raw[i + 1] << 4 ^ raw[i + 2]) & 0xFFFF; };
    std::size_t i = 0;
    while (i < raw.size()) {
        int bestLength = 0, bestDistance = 0;
        if (i + 3 <= raw.size()) {
            // The second candidate lies four bytes back, one RGBA pixel, which catches runs of one
            // colour. On equal lengths the first candidate wins.
            for (const int candidate : {lastSeen[key(i)], static_cast<int>(i) - 4}) {
                if (candidate < 0 || static_cast<int>(i) - candidate > Window ||
                    candidate >= static_cast<int>(i))
                    continue;
                int length = 0;
                // The match may run past i into the bytes being matched. That is valid, since a
                // decoder copies byte by byte: a run of equal pixels is coded at distance 4 with a
                // far greater length.
                while (length < MaxLength && i + length < raw.size() &&
                       raw[candidate + length] == raw[i + length])
                    ++length;
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = static_cast<int>(i) - candidate;
                }
            }
        }
        // Deflate has no code for matches shorter than 3, so those bytes go out as literals.
        if (bestLength >= 3) {
            fixedMatch(out, bestLength, bestDistance);
            // Positions inside the match are recorded too, so later data can match from its
            // middle; this loop also moves i forward.
            for (int k = 0; k < bestLength; ++k, ++i)
                if (i + 3 <= raw.size())
                    lastSeen[key(i)] = static_cast<int>(i);
        } else {
            fixedSymbol(out, raw[i]);
            if (i + 3 <= raw.size())
                lastSeen[key(i)] = static_cast<int>(i);
            ++i;
        }
    }
    // End of block, needed even when raw is empty.
    fixedSymbol(out, 256);
    ByteBuffer z;
    z.u8(0x78);
    z.u8(0x01);
    z.append(out.bytes().data(), out.bytes().size());
    // Computed over the uncompressed bytes, not the deflate output.
    z.be32(adler32(raw));
    return std::move(z.bytes());
}

void bmpHeaders(ByteBuffer& out, int width, int height, int bitsPerPixel, uint32_t colors,
                uint32_t imageSize) {
    // File header, info header, then four bytes per palette entry: 33 colours put the pixels at 14
    // + 40 + 132 = 186. With no palette it is 54.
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

std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgba, bool compressed) {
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
        // Each row is preceded by its filter byte, so a 2 x 2 image gives 2 * (8 + 1) = 18 bytes.
        raw.push_back(0); // filter: none
        raw.insert(raw.end(), rgba.begin() + y * rowBytes, rgba.begin() + (y + 1) * rowBytes);
    }
    pngChunk(out, "IDAT", compressed ? zlibFixed(raw) : zlibStored(raw));
    pngChunk(out, "IEND", {});
    return std::move(out.bytes());
}

std::vector<uint8_t> encodeBmp8(int width, int height, const std::vector<PaletteColor>& palette,
                                const std::vector<uint8_t>& indices) {
    // Rounds the width up to a multiple of four: 5 becomes 8, leaving three padding bytes per row.
    size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
    ByteBuffer out;
    bmpHeaders(out, width, height, 8, static_cast<uint32_t>(palette.size()),
               static_cast<uint32_t>(stride * height));
    // Palette entries are stored blue first, with a zero fourth byte. Indices are copied
    // unchecked, so they must be below palette.size().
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
    // Reused for each row. The pixel loop writes just the first 3 * width bytes, so the padding
    // keeps its initial zeros.
    std::vector<uint8_t> row(stride, 0);
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* src = rgb.data() + static_cast<size_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            // Swaps red and blue, as BMP stores blue first.
            row[3 * x] = src[3 * x + 2];
            row[3 * x + 1] = src[3 * x + 1];
            row[3 * x + 2] = src[3 * x];
        }
        out.append(row);
    }
    return std::move(out.bytes());
}
