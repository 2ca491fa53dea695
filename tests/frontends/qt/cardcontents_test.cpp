// Reading a card ahead of the window: what is read, what is decoded, and what is left to the window.
#include "frontends/qt/cardcontents.h"
#include "uitestsupport.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Writes cards with a known picture and tune, reads them back with ReadCardContents and compares.
// The bytes must return as written in each case, but a decoded picture may be present for the
// whole JPEG alone. Its pixels are then checked against those of decodeJpegChecked.
TEST(CardContents, ReadsWhatTheTrailerNamesAndDecodesOnlyAWholeJpeg) {
    const QImage picture = TestPicture(40, 30);
    std::vector<uint8_t> cut = EncodeJpeg(picture);
    // Half of the stream still has the JPEG's beginning, so the bytes are read but the decoding
    // has to be refused.
    cut.resize(cut.size() / 2);
    struct Case {
        const char* name;
        std::vector<uint8_t> picture;
        bool bmp;
        std::vector<uint8_t> tune;
        bool decoded;
    };
    const Case cases[] = {
        {"JPEG and tune", EncodeJpeg(picture), false, TestTune(), true},
        {"bitmap, left to the window", EncodeBmp(picture), true, {}, false},
        {"no picture", {}, false, TestTune(), false},
        {"JPEG cut short, refused by the window", cut, false, {}, false},
    };
    TestFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CardSpec spec;
        spec.picture = c.picture;
        spec.pictureIsBmp = c.bmp;
        spec.tune = c.tune;
        WriteCard(folder.file("card"), spec);
        const CardContents contents = ReadCardContents(folder.file("card"));
        ASSERT_TRUE(contents.trailer.has_value());
        EXPECT_EQ(contents.picture.bytes, c.picture);
        EXPECT_EQ(contents.tune.bytes, c.tune);
        ASSERT_EQ(contents.decodedPicture.has_value(), c.decoded);
        if (!c.decoded)
            continue;
        // The 32-bit words the board paints from, each the colour the plain decoder gives.
        const auto rgb = decodeJpegChecked(c.picture.data(), c.picture.size()).picture;
        ASSERT_TRUE(rgb.has_value());
        ASSERT_EQ(contents.decodedPicture->width, 40);
        ASSERT_EQ(contents.decodedPicture->height, 30);
        ASSERT_EQ(contents.decodedPicture->bytesPerPixel, 4);
        int wrong = 0;
        for (std::size_t i = 0; i < 40 * 30; ++i) {
            uint32_t word = 0;
            std::memcpy(&word, contents.decodedPicture->rgb.data() + i * 4, 4);
            const uint8_t* p = rgb->rgb.data() + i * 3;
            // The red, green and blue bytes 255, 0, 0 must give the word 0xFFFF0000, with the top
            // byte always 0xFF. Mismatches are counted so that a wrong decoder gives one failure
            // instead of up to 1200.
            wrong += word != (0xFF000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
        }
        EXPECT_EQ(wrong, 0);
    }
    // A file that cannot be found yields contents without a trailer, not an exception.
    EXPECT_FALSE(ReadCardContents(folder.file("no such card")).trailer.has_value());
}

} // namespace
