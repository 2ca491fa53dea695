// Small photo files that claim large memory: text that inflates, a screen far larger than its
// frame, 16 bits a channel. Each is made within the conversion's memory or refused before it.
#include "cardmaking/cardpicture.h"
#include "cardmaking/pngchunks.h"
#include "photomaker.h"
#include "picture/picturedecoder.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <zlib.h>

namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& out, uint32_t v) {
    for (int shift : {24, 16, 8, 0})
        out.push_back(static_cast<uint8_t>(v >> shift));
}

Bytes chunk(const char* type, const Bytes& body) {
    Bytes out;
    put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    if (!body.empty()) // zlib takes no data as a call to start again
        crc = crc32(crc, body.data(), static_cast<uInt>(body.size()));
    put32(out, static_cast<uint32_t>(crc));
    return out;
}

// A zlib stream of count bytes given a row at a time (deflate's best ratio for repeated bytes).
Bytes deflated(std::size_t rows, std::size_t rowBytes, const std::function<void(std::size_t, Bytes&)>& row) {
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    Bytes out, line(rowBytes), buffer(1 << 16);
    for (std::size_t y = 0; y <= rows; ++y) {
        const bool last = y == rows;
        if (!last)
            row(y, line);
        z.next_in = last ? nullptr : line.data();
        z.avail_in = last ? 0 : static_cast<uInt>(line.size());
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            out.insert(out.end(), buffer.data(), z.next_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

// The body of a zTXt chunk whose text inflates to size bytes.
Bytes compressedText(std::size_t size) {
    Bytes body = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    const Bytes text = deflated(size / 4096, 4096,
                                [](std::size_t, Bytes& line) { std::fill(line.begin(), line.end(), 'a'); });
    body.insert(body.end(), text.begin(), text.end());
    return body;
}

// A PNG of one colour, samples of depth bits (8 or 16), colour type 2 (RGB) or 6 (RGBA); extra
// chunks go between its header and its pixels.
Bytes flatPng(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType,
              const std::vector<Bytes>& extra = {}) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {depth, colourType, 0, 0, 0});
    const auto ihdr = chunk("IHDR", header);
    png.insert(png.end(), ihdr.begin(), ihdr.end());
    for (const Bytes& c : extra)
        png.insert(png.end(), c.begin(), c.end());
    const std::size_t channels = colourType == 6 ? 4 : 3;
    const std::size_t rowBytes = 1 + width * channels * depth / 8;
    const auto idat = chunk("IDAT", deflated(height, rowBytes, [&](std::size_t, Bytes& line) {
                                for (std::size_t i = 1; i < line.size(); ++i)
                                    line[i] =
                                        static_cast<uint8_t>(0x40 + (i - 1) % (channels * depth / 8) * 0x10);
                                line[0] = 0;
                            }));
    png.insert(png.end(), idat.begin(), idat.end());
    const auto iend = chunk("IEND", {});
    png.insert(png.end(), iend.begin(), iend.end());
    return png;
}

// A TIFF of one colour, 16-bit RGBA with unassociated alpha, in one deflated strip.
Bytes flatTiff16(uint32_t width, uint32_t height) {
    const Bytes strip = deflated(height, std::size_t{width} * 8, [](std::size_t, Bytes& line) {
        for (std::size_t i = 0; i < line.size(); ++i)
            line[i] = static_cast<uint8_t>(0x40 + (i % 8 ^ 1) * 0x10); // little-endian samples
    });
    Bytes tiff = {'I', 'I', 42, 0};
    const auto le = [&tiff](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            tiff.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    le(8, 4);
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    const uint32_t entries = 11, afterIfd = 8 + 2 + entries * 12 + 4;
    const Entry ifd[entries] = {
        {256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 4, afterIfd},
        {259, 3, 1, 8},     {262, 3, 1, 2},      {273, 4, 1, afterIfd + 8},
        {277, 3, 1, 4},     {278, 4, 1, height}, {279, 4, 1, static_cast<uint32_t>(strip.size())},
        {284, 3, 1, 1},     {338, 3, 1, 2},
    };
    le(entries, 2);
    for (const Entry& e : ifd) {
        le(e.tag, 2), le(e.type, 2), le(e.count, 4), le(e.value, 4);
    }
    le(0, 4);
    for (int i = 0; i < 4; ++i)
        le(16, 2);
    tiff.insert(tiff.end(), strip.begin(), strip.end());
    return tiff;
}

// A GIF whose logical screen is width x height and whose one frame is a single pixel.
Bytes gifWithScreen(uint16_t width, uint16_t height) {
    return {'G',
            'I',
            'F',
            '8',
            '9',
            'a',
            static_cast<uint8_t>(width),
            static_cast<uint8_t>(width >> 8),
            static_cast<uint8_t>(height),
            static_cast<uint8_t>(height >> 8),
            0x80,
            0,
            0,
            0x20,
            0x40,
            0x80,
            0xFF,
            0xFF,
            0xFF, // two colours
            0x2C,
            0,
            0,
            0,
            0,
            1,
            0,
            1,
            0,
            0, // a frame of 1 x 1 at the top left
            2,
            2,
            0x44,
            0x01,
            0, // clear, colour 0, end of information
            0x3B};
}

std::vector<std::string> chunkTypes(const Bytes& png) {
    std::vector<std::string> types;
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const uint32_t length =
            uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 | png[at + 3];
        types.emplace_back(reinterpret_cast<const char*>(png.data() + at + 4), 4);
        at += 12 + std::size_t{length};
    }
    return types;
}

TEST(PngChunks, TheDecoderIsGivenOnlyWhatThePixelsNeedAndTheOrientation) {
    const Bytes small = {1, 2, 3};
    const Bytes exif(64, 'M'), bigExif(kMaxPngExif + 1, 'M');
    struct Case {
        const char* name;
        std::vector<Bytes> extra;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"text and profiles dropped",
         {chunk("tEXt", small), chunk("zTXt", small), chunk("iTXt", small), chunk("iCCP", small),
          chunk("gAMA", small), chunk("tIME", small)},
         {"IHDR", "IDAT", "IEND"}},
        {"palette, transparency and an unknown critical chunk kept",
         {chunk("PLTE", small), chunk("tRNS", small), chunk("ABCD", small)},
         {"IHDR", "PLTE", "tRNS", "ABCD", "IDAT", "IEND"}},
        {"the first small eXIf kept",
         {chunk("eXIf", exif), chunk("eXIf", exif)},
         {"IHDR", "eXIf", "IDAT", "IEND"}},
        {"an eXIf larger than a camera writes dropped", {chunk("eXIf", bigExif)}, {"IHDR", "IDAT", "IEND"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes png = flatPng(4, 4, 8, 2, c.extra);
        const auto trailing = chunk("zTXt", small);
        png.insert(png.end(), trailing.begin(), trailing.end()); // after IEND
        EXPECT_EQ(chunkTypes(pngForDecoding(png)), c.kept);
    }
    // A chunk that runs past the end goes on as it is, for the decoder to say the file is cut short.
    Bytes cut = flatPng(4, 4, 8, 2);
    cut.resize(cut.size() - 20);
    EXPECT_EQ(pngForDecoding(cut), cut);
    const Bytes notPng = {'G', 'I', 'F', '8'};
    EXPECT_EQ(pngForDecoding(notPng), notPng);
}

TEST(PhotoMemory, SmallFilesClaimingLargeMemoryAreMadeWithinItOrRefused) {
    // Fifty compressed texts of 8 MB each, as libpng inflates them one by one: dropped unread.
    std::vector<Bytes> texts(50, chunk("zTXt", compressedText(8 << 20)));
    const Bytes plain = makePhoto("png", 160, 120);
    Bytes textBomb(plain.begin(), plain.begin() + 33);
    for (const Bytes& t : texts)
        textBomb.insert(textBomb.end(), t.begin(), t.end());
    textBomb.insert(textBomb.end(), plain.begin() + 33, plain.end());
    ASSERT_LT(textBomb.size(), 500'000u);

    struct Case {
        const char* name;
        Bytes file;
        const char* refusal; // nullptr: the card is made
    };
    const Case cases[] = {
        {"PNG full of compressed text", textBomb, nullptr},
        {"GIF of a 8192 x 8192 screen and a 1 x 1 frame", gifWithScreen(8192, 8192), nullptr},
        {"16-bit RGBA PNG", flatPng(7250, 7250, 16, 6),
         "PNG of 7250 \u00D7 7250 pixels at 16 bits a channel needs "},
        {"16-bit RGBA TIFF", flatTiff16(7250, 7250),
         "TIFF of 7250 \u00D7 7250 pixels at 16 bits a channel needs "},
    };
    const std::string memoryRefusal =
        " MiB to convert, more than a card is made with (400 MiB); save it with 8 bits a channel";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PreparedPicture p = prepareCardPicture(c.file, PictureFit{}, 4, 4);
        if (c.refusal == nullptr) {
            ASSERT_FALSE(p.refusal) << *p.refusal;
            EXPECT_TRUE(decodeJpeg(p.bytes.data(), p.bytes.size()).has_value());
        } else {
            ASSERT_TRUE(p.refusal);
            EXPECT_NE(p.refusal->find(c.refusal), std::string::npos) << *p.refusal;
            EXPECT_TRUE(p.refusal->ends_with(memoryRefusal)) << *p.refusal;
        }
    }
    // The text changes nothing the card shows.
    EXPECT_EQ(prepareCardPicture(textBomb, PictureFit{}, 4, 4).bytes,
              prepareCardPicture(plain, PictureFit{}, 4, 4).bytes);
}

TEST(PhotoMemory, SixteenBitPicturesWithinTheMemoryKeepTheirColours) {
    for (const auto& [name, file] :
         {std::pair{"PNG", flatPng(600, 450, 16, 6)}, std::pair{"TIFF", flatTiff16(600, 450)}}) {
        SCOPED_TRACE(name);
        const PreparedPicture p = prepareCardPicture(file, PictureFit{}, 4, 4, 0);
        ASSERT_FALSE(p.refusal) << *p.refusal;
        const auto shown = decodeJpeg(p.bytes.data(), p.bytes.size());
        ASSERT_TRUE(shown);
        // 0x4050 red, 0x6070 green, 0x8090 blue at alpha 0xA0B0 of 0xFFFF, laid on black.
        const uint8_t* middle = shown->rgb.data() + (shown->rgb.size() / 6) * 3;
        EXPECT_NEAR(middle[0], 0x40 * 0xA0 / 0xFF, 3);
        EXPECT_NEAR(middle[1], 0x60 * 0xA0 / 0xFF, 3);
        EXPECT_NEAR(middle[2], 0x80 * 0xA0 / 0xFF, 3);
    }
}

} // namespace
