// The Linux player's read of a card ahead of its window: the player's rule on a real file, with the
// JPEG decoded by libjpeg straight into the board's layout and everything else left to the window.
#include "frontends/qt/gameimages.h"
#include "game/cardread.h"
#include "uitestsupport.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// The JPEG with its frame header claiming another size, as a forged file would.
std::vector<uint8_t> Claiming(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height) {
    for (std::size_t i = 0; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(height);
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<uint8_t>(width);
            break;
        }
    return jpeg;
}

TEST(CardAhead, AWholeJpegWithinTheBoundsIsDecodedAheadAndNothingElse) {
    const QImage picture = TestPicture(40, 30);
    const std::vector<uint8_t> jpeg = EncodeJpeg(picture);
    std::vector<uint8_t> cut = jpeg;
    cut.resize(cut.size() / 2);
    struct Case {
        const char* name;
        std::vector<uint8_t> picture;
        bool bmp;
        std::optional<uint32_t> declared;
        std::vector<uint8_t> tune;
        bool decodable;
        bool decoded;
    };
    const Case cases[] = {
        {"JPEG and tune", jpeg, false, std::nullopt, TestTune(), true, true},
        {"bitmap, left to the window", EncodeBmp(picture), true, std::nullopt, {}, true, false},
        {"no picture", {}, false, std::nullopt, TestTune(), false, false},
        {"JPEG cut short, refused by the decoder", cut, false, std::nullopt, {}, true, false},
        {"JPEG claiming 65500 x 65500", Claiming(jpeg, 65500, 65500), false, std::nullopt, {}, false, false},
        {"JPEG declared past the start of the file", jpeg, false, 0x7FFFFFF0u, TestTune(), false, false},
    };
    TestFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CardSpec spec;
        spec.picture = c.picture;
        spec.pictureIsBmp = c.bmp;
        spec.declaredPictureSize = c.declared;
        spec.tune = c.tune;
        WriteCard(folder.file("card"), spec);
        const CardAhead ahead = ReadCardFile(folder.file("card"), DecodeCardPicture);
        ASSERT_TRUE(ahead.card.trailer.has_value());
        EXPECT_EQ(ahead.card.pictureDecodable, c.decodable);
        ASSERT_EQ(ahead.picture.has_value(), c.decoded);
        if (c.declared) {
            // Everything before the trailer, and no more: the stand-in player, the tune, the picture.
            EXPECT_TRUE(ahead.card.picture.cutShort);
            EXPECT_EQ(ahead.card.picture.bytes.size(), 20 + c.tune.size() + c.picture.size());
            EXPECT_TRUE(ahead.card.tune.bytes.empty());
            continue;
        }
        EXPECT_EQ(ahead.card.picture.bytes, c.picture);
        EXPECT_EQ(ahead.card.tune.bytes, c.tune);
        if (!c.decoded)
            continue;
        // The 32-bit words the board paints from, each the colour the plain decoder gives.
        const auto rgb = decodeJpegChecked(c.picture.data(), c.picture.size()).picture;
        ASSERT_TRUE(rgb.has_value());
        ASSERT_EQ(ahead.picture->Width, 40);
        ASSERT_EQ(ahead.picture->Height, 30);
        int wrong = 0;
        for (std::size_t i = 0; i < 40 * 30; ++i) {
            uint32_t word = 0;
            std::memcpy(&word, ahead.picture->Pixels.data() + i * 4, 4);
            const uint8_t* p = rgb->rgb.data() + i * 3;
            wrong += (word & 0xFFFFFF) != ((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
        }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_FALSE(ReadCardFile(folder.file("no such card"), DecodeCardPicture).card.trailer.has_value());
}

} // namespace
