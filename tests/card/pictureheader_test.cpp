// The size a picture claims, read from its header before any decoder: what counts as a header of its
// kind, and where the player's bounds fall.
#include "card/pictureheader.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Verdict = PictureHeader::Verdict;

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A segment: its marker, its length (which counts itself) and its body.
Bytes segment(uint8_t marker, const Bytes& body) {
    const std::size_t length = body.size() + 2;
    return join({{0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)}, body});
}

Bytes frame(uint8_t marker, uint32_t width, uint32_t height) {
    return segment(marker, {8, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
                            static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width), 1, 1, 0x11, 0});
}

const Bytes soi = {0xFF, 0xD8};
const Bytes app0 = segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
const Bytes dht = segment(0xC4, Bytes(20, 0));
const Bytes sos = segment(0xDA, {1, 1, 0, 0, 63, 0});
const Bytes eoi = {0xFF, 0xD9};

Bytes jpeg(uint32_t width, uint32_t height, uint8_t marker = 0xC0) {
    return join({soi, app0, dht, frame(marker, width, height), sos, {0x12, 0x34}, eoi});
}

void put32(Bytes& b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

Bytes bmp(int32_t width, int32_t height, uint32_t headerSize = 40) {
    Bytes b(14 + std::max<uint32_t>(headerSize, 12) + 16, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<uint32_t>(b.size()));
    put32(b, 10, 14 + headerSize);
    put32(b, 14, headerSize);
    if (headerSize == 12) {
        b[18] = static_cast<uint8_t>(width);
        b[19] = static_cast<uint8_t>(width >> 8);
        b[20] = static_cast<uint8_t>(height);
        b[21] = static_cast<uint8_t>(height >> 8);
    } else {
        put32(b, 18, static_cast<uint32_t>(width));
        put32(b, 22, static_cast<uint32_t>(height));
    }
    return b;
}

TEST(PictureHeader, TheClaimedSizeIsReadAsTheDecodersReadItAndHeldToTheBounds) {
    struct Case {
        const char* name;
        CardPictureKind kind;
        Bytes file;
        Verdict verdict;
        uint32_t width, height;
    };
    const Bytes large = jpeg(65500, 65500);
    const Bytes bitmap = bmp(10, 10);
    const Case cases[] = {
        {"baseline JPEG", CardPictureKind::Jpeg, jpeg(300, 200), Verdict::Fits, 300, 200},
        {"progressive JPEG", CardPictureKind::Jpeg, jpeg(300, 200, 0xC2), Verdict::Fits, 300, 200},
        {"arithmetic-coded JPEG", CardPictureKind::Jpeg, jpeg(300, 200, 0xC9), Verdict::Fits, 300, 200},
        {"the largest side", CardPictureKind::Jpeg, jpeg(16384, 1000), Verdict::Fits, 16384, 1000},
        {"the most pixels", CardPictureKind::Jpeg, jpeg(6000, 4000), Verdict::Fits, 6000, 4000},
        {"a pixel more", CardPictureKind::Jpeg, jpeg(6000, 4001), Verdict::TooLarge, 6000, 4001},
        {"a side too long", CardPictureKind::Jpeg, jpeg(16385, 1), Verdict::TooLarge, 16385, 1},
        {"65500 x 65500", CardPictureKind::Jpeg, large, Verdict::TooLarge, 65500, 65500},
        {"16384 x 3000", CardPictureKind::Jpeg, jpeg(16384, 3000), Verdict::TooLarge, 16384, 3000},
        // The number of lines may come later in a DNL segment; no player's decoder takes that.
        {"no lines yet", CardPictureKind::Jpeg, jpeg(300, 0), Verdict::NotOfItsKind, 300, 0},
        // libjpeg skips what stands between segments, and fill bytes before a marker.
        {"bytes between segments", CardPictureKind::Jpeg,
         join({soi, app0, {0x00, 0x42, 0xFF, 0xFF}, frame(0xC0, 64, 48), sos, eoi}), Verdict::Fits, 64, 48},
        {"restart and TEM markers", CardPictureKind::Jpeg,
         join({soi, {0xFF, 0xD0, 0xFF, 0x01}, frame(0xC1, 64, 48), sos, eoi}), Verdict::Fits, 64, 48},
        {"a scan before any frame", CardPictureKind::Jpeg, join({soi, app0, sos, frame(0xC0, 64, 48)}),
         Verdict::NotOfItsKind, 0, 0},
        {"the end before any frame", CardPictureKind::Jpeg, join({soi, app0, eoi, frame(0xC0, 64, 48)}),
         Verdict::NotOfItsKind, 0, 0},
        {"a second start", CardPictureKind::Jpeg, join({soi, soi, frame(0xC0, 64, 48)}),
         Verdict::NotOfItsKind, 0, 0},
        {"cut inside the frame header", CardPictureKind::Jpeg, Bytes(large.begin(), large.begin() + 50),
         Verdict::NotOfItsKind, 0, 0},
        {"a segment length of 1", CardPictureKind::Jpeg,
         join({soi, {0xFF, 0xE1, 0x00, 0x01}, frame(0xC0, 9, 9)}), Verdict::NotOfItsKind, 0, 0},
        {"no start of picture", CardPictureKind::Jpeg, Bytes(large.begin() + 2, large.end()),
         Verdict::NotOfItsKind, 0, 0},
        {"a bitmap read as a JPEG", CardPictureKind::Jpeg, bmp(10, 10), Verdict::NotOfItsKind, 0, 0},
        {"bitmap", CardPictureKind::Bmp, bmp(302, 203), Verdict::Fits, 302, 203},
        {"bitmap stored top row first", CardPictureKind::Bmp, bmp(302, -203), Verdict::Fits, 302, 203},
        {"bitmap with a core header", CardPictureKind::Bmp, bmp(40, 30, 12), Verdict::Fits, 40, 30},
        {"bitmap with a V5 header", CardPictureKind::Bmp, bmp(40, 30, 124), Verdict::Fits, 40, 30},
        {"bitmap 8190 x 8190", CardPictureKind::Bmp, bmp(8190, 8190), Verdict::TooLarge, 8190, 8190},
        {"bitmap of the lowest height", CardPictureKind::Bmp, bmp(1, INT32_MIN), Verdict::TooLarge, 1,
         0x80000000u},
        {"bitmap of a negative width", CardPictureKind::Bmp, bmp(-5, 5), Verdict::NotOfItsKind, 0, 0},
        {"bitmap of no rows", CardPictureKind::Bmp, bmp(5, 0), Verdict::NotOfItsKind, 5, 0},
        {"bitmap with a header of 16 bytes", CardPictureKind::Bmp, bmp(5, 5, 16), Verdict::NotOfItsKind, 0,
         0},
        {"bitmap cut inside its header", CardPictureKind::Bmp, Bytes(bitmap.begin(), bitmap.begin() + 24),
         Verdict::NotOfItsKind, 0, 0},
        {"a JPEG read as a bitmap", CardPictureKind::Bmp, jpeg(10, 10), Verdict::NotOfItsKind, 0, 0},
        {"no picture", CardPictureKind::None, jpeg(10, 10), Verdict::NotOfItsKind, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureHeader header = ReadPictureHeader(c.kind, c.file);
        EXPECT_EQ(header.verdict, c.verdict);
        EXPECT_EQ(header.width, c.width);
        EXPECT_EQ(header.height, c.height);
        EXPECT_EQ(header.fits(), c.verdict == Verdict::Fits);
    }
}

} // namespace
