// Photos on their way to a card: every camera layout decoded to the right colours, turned upright,
// shrunk without aliasing, and refused with a reason when the player could not show them.
#include "cardmaking/areascaler.h"
#include "cardmaking/cardpicture.h"
#include "cardmaking/jpegcoding.h"
#include "cardmaking/pictureorientation.h"
#include "photomaker.h"
#include "picture/bmpreader.h"
#include "picture/picturedecoder.h"

#include <QByteArray>
#include <QImage>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// The player's own decoding of what a card carries.
DecodedPicture shownByPlayer(const PreparedPicture& p) {
    if (!p.isBmp) {
        auto picture = decodeJpeg(p.bytes.data(), p.bytes.size());
        EXPECT_TRUE(picture.has_value());
        return picture.value_or(DecodedPicture{});
    }
    const QImage image = readBmp(QByteArray(reinterpret_cast<const char*>(p.bytes.data()),
                                            static_cast<qsizetype>(p.bytes.size())))
                             .image.convertToFormat(QImage::Format_RGB888);
    DecodedPicture picture{image.width(), image.height(), {}};
    for (int y = 0; y < image.height(); ++y)
        picture.rgb.insert(picture.rgb.end(), image.constScanLine(y),
                           image.constScanLine(y) + image.width() * 3);
    return picture;
}

// The largest difference from the reference picture, channel by channel; grey compares brightness.
int worstDifference(const DecodedPicture& picture, bool grey) {
    int worst = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const PhotoColour c = photoColourAt((x + 0.5) / picture.width, (y + 0.5) / picture.height);
            const uint8_t* p = picture.rgb.data() + (static_cast<std::size_t>(y) * picture.width + x) * 3;
            const int expected[3] = {c.r, c.g, c.b};
            const int luma = static_cast<int>(0.299 * c.r + 0.587 * c.g + 0.114 * c.b + 0.5);
            for (int ch = 0; ch < 3; ++ch)
                worst = std::max(worst, std::abs(p[ch] - (grey ? luma : expected[ch])));
        }
    return worst;
}

TEST(CardPicture, EveryCameraLayoutArrivesUprightInTheRightColours) {
    struct Case {
        std::string kind;
        bool rewritten; // at 160 x 120 with a box that holds it, only a turned picture changes
    };
    std::vector<Case> cases = {{"rgb", false},  {"progressive", false}, {"grey", false},
                               {"cmyk", false}, {"cmyk-plain", false},  {"ycck", false},
                               {"bmp", false},  {"orient1", false}};
    for (int o = 2; o <= 8; ++o)
        cases.push_back({"orient" + std::to_string(o), true});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto file = makePhoto(c.kind, 160, 120);
        const PreparedPicture p = prepareCardPicture(file, PictureFit{true, {800, 600}}, 4, 4);
        ASSERT_FALSE(p.refusal) << *p.refusal;
        EXPECT_EQ(p.rewritten, c.rewritten);
        EXPECT_EQ(p.bytes == file, !c.rewritten) << "a picture that needs nothing goes on byte for byte";
        EXPECT_EQ(p.shown, (PictureSize{160, 120}));
        const DecodedPicture shown = shownByPlayer(p);
        ASSERT_EQ(shown.width, 160);
        ASSERT_EQ(shown.height, 120);
        EXPECT_LE(worstDifference(shown, c.kind == "grey"), 10);
    }
}

TEST(CardPicture, LargePhotoShrinksIntoTheBoxKeepingItsShape) {
    struct Case {
        std::string kind;
        PictureSize box;
        PictureSize shown;
        const char* summary;
    };
    const Case cases[] = {
        {"rgb", {300, 300}, {300, 225}, "scaled 640 \u00D7 480 to 300 \u00D7 225, written as a JPEG"},
        {"orient6", {300, 300}, {300, 225}, "scaled 480 \u00D7 640 to 300 \u00D7 225, turned 90\u00B0"},
        {"orient3", {1000, 1000}, {640, 480}, "turned 180\u00B0 to 640 \u00D7 480, written"},
        {"cmyk", {320, 1000}, {320, 240}, "scaled 640 \u00D7 480 to 320 \u00D7 240"},
        {"bmp", {200, 200}, {200, 150}, "scaled 640 \u00D7 480 to 200 \u00D7 150, written as a 24-bit BMP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const PreparedPicture p =
            prepareCardPicture(makePhoto(c.kind, 640, 480), PictureFit{true, c.box}, 4, 4);
        ASSERT_FALSE(p.refusal) << *p.refusal;
        EXPECT_EQ(p.shown, c.shown);
        EXPECT_EQ(p.isBmp, c.kind == "bmp");
        EXPECT_NE(p.summary().find(c.summary), std::string::npos) << p.summary();
        const DecodedPicture shown = shownByPlayer(p);
        EXPECT_EQ((PictureSize{shown.width, shown.height}), c.shown);
        EXPECT_LE(worstDifference(shown, false), 10);
    }
    // Without fitting only the orientation is applied, and a small picture is never enlarged.
    const PreparedPicture kept =
        prepareCardPicture(makePhoto("orient8", 640, 480), PictureFit{false, {}}, 4, 4);
    EXPECT_EQ(kept.shown, (PictureSize{640, 480}));
    EXPECT_FALSE(kept.scaled);
    const PreparedPicture small =
        prepareCardPicture(makePhoto("rgb", 100, 80), PictureFit{true, {1000, 1000}}, 4, 4);
    EXPECT_EQ(small.shown, (PictureSize{100, 80}));
    EXPECT_FALSE(small.rewritten);
}

TEST(CardPicture, AWindowsCardGetsAJpegCodingWindowsReads) {
    struct Case {
        const char* kind;
        bool plain;
    };
    for (const Case c : {Case{"rgb", true}, Case{"progressive", true}, Case{"grey", true},
                         Case{"arithmetic", false}, Case{"bmp", false}}) {
        SCOPED_TRACE(c.kind);
        const auto file = makePhoto(c.kind, 160, 120);
        EXPECT_EQ(isPlainJpeg(file), c.plain);
        for (const CardPlatform platform : {CardPlatform::Linux, CardPlatform::Windows}) {
            const PreparedPicture p = prepareCardPicture(file, PictureFit{}, 4, 4, platform);
            ASSERT_FALSE(p.refusal) << *p.refusal;
            const bool recode = platform == CardPlatform::Windows && !c.plain && c.kind != std::string("bmp");
            EXPECT_EQ(p.rewritten, recode);
            EXPECT_EQ(p.bytes == file, !recode);
            if (recode) {
                EXPECT_TRUE(isPlainJpeg(p.bytes));
                EXPECT_LE(worstDifference(shownByPlayer(p), false), 10);
            }
        }
    }
    // Markers that end or lie before a frame header leave nothing to trust.
    for (const std::vector<uint8_t>& damaged :
         {std::vector<uint8_t>{0xFF, 0xD8}, std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xFF},
          std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02}, std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xC0, 0x00}})
        EXPECT_FALSE(isPlainJpeg(damaged));
}

TEST(CardPicture, PhotoBeyondThePlayersBoundGoesOnOnlyShrunk) {
    // 25.6 million pixels: more than the player holds, so only a fitted card may carry it.
    const auto file = makePhoto("rgb", 6400, 4000);
    const PreparedPicture fitted = prepareCardPicture(file, PictureFit{}, 4, 4);
    ASSERT_FALSE(fitted.refusal) << *fitted.refusal;
    EXPECT_EQ(fitted.stored, (PictureSize{6400, 4000}));
    EXPECT_EQ(fitted.shown, fitWithin({6400, 4000}, defaultFitBox()));
    EXPECT_LE(worstDifference(shownByPlayer(fitted), false), 10);

    const PreparedPicture kept = prepareCardPicture(file, PictureFit{false, {}}, 4, 4);
    ASSERT_TRUE(kept.refusal);
    EXPECT_NE(kept.refusal->find("JPEG of 6400 \u00D7 4000 pixels is larger than the player holds"),
              std::string::npos)
        << *kept.refusal;
}

TEST(CardPicture, RefusalsSayWhy) {
    auto claimsTooMuch = makePhoto("bmp", 8, 8);
    claimsTooMuch[18] = 0x70, claimsTooMuch[19] = 0x17; // 6000 wide
    claimsTooMuch[22] = 0xA1, claimsTooMuch[23] = 0x0F; // 4001 high
    auto cmyk = makePhoto("cmyk", 64, 48);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int cols;
        const char* says;
    };
    const Case cases[] = {
        {"JPEG cut short and closed", makePhoto("truncated", 320, 240), 4, "truncated JPEG"},
        {"JPEG cut short", std::vector<uint8_t>(cmyk.begin(), cmyk.begin() + cmyk.size() / 2), 4,
         "truncated JPEG"},
        {"BMP of 24 000 001 pixels", claimsTooMuch, 4, "larger than the player holds (24 000 000 pixels"},
        {"BMP cut short", std::vector<uint8_t>(claimsTooMuch.begin(), claimsTooMuch.begin() + 60), 4, "BMP"},
        {"three pixels for four columns", makePhoto("rgb", 3, 40), 4, "too small for 4 \u00D7 4 tiles"},
        {"a text file", {'h', 'e', 'l', 'l', 'o'}, 4, "neither a JPEG nor a BMP"},
    };
    for (const auto& c : cases) {
        const PreparedPicture p = prepareCardPicture(c.file, PictureFit{}, c.cols, 4);
        ASSERT_TRUE(p.refusal) << c.name;
        EXPECT_NE(p.refusal->find(c.says), std::string::npos) << c.name << ": " << *p.refusal;
        EXPECT_TRUE(p.bytes.empty());
    }
    const PreparedPicture tiny = prepareCardPicture(makePhoto("rgb", 40, 30), PictureFit{}, 4, 4);
    ASSERT_FALSE(tiny.refusal);
    ASSERT_EQ(tiny.warnings.size(), 1u);
    EXPECT_NE(tiny.warnings[0].find("tiles of 10 \u00D7 7 pixels"), std::string::npos) << tiny.warnings[0];
}

TEST(CardPicture, OrientationTagIsReadFromEitherByteOrder) {
    for (int o = 1; o <= 8; ++o)
        EXPECT_EQ(exifOrientation(makePhoto("orient" + std::to_string(o), 16, 8)), o);
    EXPECT_EQ(exifOrientation(makePhoto("rgb", 16, 8)), 1);
    auto damaged = makePhoto("orient6", 16, 8);
    damaged.resize(30);
    EXPECT_EQ(exifOrientation(damaged), 1);
}

TEST(AreaScaler, FinePatternsBlurInsteadOfAliasing) {
    // One-pixel stripes shrunk by an uneven factor: nearest neighbour would give solid black or
    // white bands; the area mean is grey everywhere.
    DecodedPicture stripes{301, 20, {}};
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 301; ++x)
            for (int c = 0; c < 3; ++c)
                stripes.rgb.push_back(x % 2 == 0 ? 255 : 0);
    const DecodedPicture small = scaleDownByArea(stripes, 97, 7);
    ASSERT_EQ(small.width, 97);
    ASSERT_EQ(small.height, 7);
    for (uint8_t v : small.rgb)
        EXPECT_NEAR(v, 127, 50);

    DecodedPicture flat{50, 40, std::vector<uint8_t>(50 * 40 * 3, 77)};
    for (uint8_t v : scaleDownByArea(flat, 13, 11).rgb)
        EXPECT_EQ(v, 77);
}

TEST(ScreenFit, DefaultBoxLeavesTheWholeWindowOnASmallLaptop) {
    const PictureSize box = defaultFitBox();
    EXPECT_LE(box.width, 1366 - 72);
    EXPECT_LE(box.height + 26 + 23, 768 - 48 - 37);
    EXPECT_GE(box.height, 600);
    EXPECT_EQ(fitWithin({4000, 3000}, {1280, 1280}), (PictureSize{1280, 960}));
    EXPECT_EQ(fitWithin({3000, 4000}, {1280, 600}), (PictureSize{450, 600}));
    EXPECT_EQ(fitWithin({20000, 3}, {1000, 1000}), (PictureSize{1000, 1}));
    EXPECT_EQ(fitWithin({640, 480}, {1280, 600}), (PictureSize{640, 480}));
}

} // namespace
