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
#include <functional>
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

// The largest difference from the picture as it must be seen, channel by channel.
int worstDifference(const DecodedPicture& picture,
                    const std::function<PhotoColour(double u, double v)>& seen) {
    int worst = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const PhotoColour c = seen((x + 0.5) / picture.width, (y + 0.5) / picture.height);
            const uint8_t* p = picture.rgb.data() + (static_cast<std::size_t>(y) * picture.width + x) * 3;
            const int expected[3] = {c.r, c.g, c.b};
            for (int ch = 0; ch < 3; ++ch)
                worst = std::max(worst, std::abs(p[ch] - expected[ch]));
        }
    return worst;
}

// The same against the reference picture; grey compares brightness.
int worstDifference(const DecodedPicture& picture, bool grey) {
    return worstDifference(picture, [grey](double u, double v) {
        const PhotoColour c = photoColourAt(u, v);
        if (!grey)
            return c;
        const auto luma = static_cast<uint8_t>(0.299 * c.r + 0.587 * c.g + 0.114 * c.b + 0.5);
        return PhotoColour{luma, luma, luma};
    });
}

TEST(CardPicture, EveryCameraLayoutArrivesUprightInTheRightColours) {
    struct Case {
        std::string kind;
        bool rewritten; // at 560 x 420 with a box that holds it, only a turned picture changes
    };
    std::vector<Case> cases = {{"rgb", false},  {"progressive", false}, {"grey", false},
                               {"cmyk", false}, {"cmyk-plain", false},  {"ycck", false},
                               {"bmp", false},  {"orient1", false}};
    for (int o = 2; o <= 8; ++o)
        cases.push_back({"orient" + std::to_string(o), true});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto file = makePhoto(c.kind, 560, 420);
        const PreparedPicture p = prepareCardPicture(file, PictureFit{true, {800, 600}}, 4, 4);
        ASSERT_FALSE(p.refusal) << *p.refusal;
        EXPECT_EQ(p.rewritten, c.rewritten);
        EXPECT_EQ(p.bytes == file, !c.rewritten) << "a picture that needs nothing goes on byte for byte";
        EXPECT_EQ(p.shown, (PictureSize{560, 420}));
        const DecodedPicture shown = shownByPlayer(p);
        ASSERT_EQ(shown.width, 560);
        ASSERT_EQ(shown.height, 420);
        EXPECT_LE(worstDifference(shown, c.kind == "grey"), 10);
    }
}

// Screenshots, phone photos and animations: each kind is converted to the card's JPEG, turned as it
// records, its first frame taken and its transparency laid on the card's background colour.
TEST(CardPicture, EveryPhoneAndScreenKindIsConvertedUprightInTheRightColours) {
    const PhotoColour background{0x80, 0x40, 0x20};
    const uint32_t backColor = 0x00204080; // the card's layout: red in the low byte
    for (const std::string kind :
         {"png", "png-alpha", "png-orient6", "gif", "gif-alpha", "webp", "webp-alpha", "webp-orient5", "tiff",
          "tiff-alpha", "tiff-orient8", "heic", "heic-alpha", "heic-orient6"}) {
        SCOPED_TRACE(kind);
        const auto file = makePhoto(kind, 160, 120);
        ASSERT_FALSE(file.empty());
        const PreparedPicture p =
            prepareCardPicture(file, PictureFit{false, {}}, 4, 4, CardPlatform::Linux, backColor);
        ASSERT_FALSE(p.refusal) << *p.refusal;
        EXPECT_TRUE(p.converted && p.rewritten && !p.isBmp);
        EXPECT_TRUE(isPlainJpeg(p.bytes));
        EXPECT_EQ(p.transparent, kind.ends_with("-alpha"));
        EXPECT_EQ(p.frames, kind.starts_with("gif") ? 2 : 1);
        const std::string name = kind.substr(0, kind.find('-'));
        EXPECT_NE(p.summary().find("converted from "), std::string::npos) << p.summary();
        EXPECT_EQ(p.shown, (PictureSize{160, 120}));
        const DecodedPicture shown = shownByPlayer(p);
        ASSERT_EQ((PictureSize{shown.width, shown.height}), (PictureSize{160, 120}));
        EXPECT_LE(
            worstDifference(shown, [&](double u, double v) { return photoSeenAt(kind, u, v, background); }),
            10);
    }
}

TEST(CardPicture, PhotoBombsAndDamagedFilesAreRefusedBeforeTheirPixels) {
    const auto png = makePhoto("png", 64, 48), heic = makePhoto("heic", 64, 48);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        PictureFit fit;
        const char* says;
    };
    const Case cases[] = {
        {"PNG claiming a billion pixels",
         makePhoto("png-bomb", 32000, 32000),
         {},
         "PNG of 32000 \u00D7 32000 pixels is larger than a card is made from (67 108 864 pixels, 32768 on a "
         "side)"},
        {"PNG claiming more than its bytes hold",
         makePhoto("png-bomb", 7000, 7000),
         {},
         "damaged PNG: 7000 \u00D7 7000 pixels claimed, more than its "},
        {"GIF claiming a screen of 40 000 pixels a side",
         makePhoto("gif-bomb", 40000, 40000),
         {},
         "GIF of 40000 \u00D7 40000 pixels is larger than a card is made from"},
        {"HEIC claiming 30 000 pixels a side",
         makePhoto("heic-bomb", 30000, 30000),
         {},
         "HEIC of 30000 \u00D7 30000 pixels is larger than a card is made from"},
        {"HEIC claiming 40 000 pixels a side",
         makePhoto("heic-bomb", 40000, 40000),
         {},
         "HEIC larger than a card is made from (67 108 864 pixels, 32768 on a side)"},
        {"PNG cut short",
         std::vector<uint8_t>(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2)),
         {},
         "damaged PNG"},
        {"HEIC cut short",
         std::vector<uint8_t>(heic.begin(), heic.begin() + static_cast<std::ptrdiff_t>(heic.size() / 2)),
         {},
         "damaged HEIC"},
        {"PNG beyond what the player holds, kept at its size",
         makePhoto("png", 17000, 40),
         {false, {}},
         "PNG of 17000 \u00D7 40 pixels is larger than the player holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty());
        const PreparedPicture p = prepareCardPicture(c.file, c.fit, 4, 4);
        ASSERT_TRUE(p.refusal);
        EXPECT_NE(p.refusal->find(c.says), std::string::npos) << *p.refusal;
        EXPECT_TRUE(p.bytes.empty());
    }
}

TEST(CardPicture, SmallPictureIsEnlargedSmoothlyForTheGameWindow) {
    // A BMP stays a BMP, so its pixels show the filter itself: a nearest-neighbour enlargement would
    // step by a source pixel's difference (200 / 40 levels) at every thirteenth pixel.
    const PreparedPicture p = prepareCardPicture(makePhoto("bmp", 40, 30), PictureFit{}, 4, 4);
    ASSERT_FALSE(p.refusal) << *p.refusal;
    EXPECT_TRUE(p.enlarged && p.scaled && p.isBmp);
    EXPECT_EQ(p.shown, (PictureSize{528, 392}));
    EXPECT_EQ(p.summary(),
              "enlarged 40 \u00D7 30 to 528 \u00D7 392 so that the game window shows its menus and "
              "status bar whole, written as a 24-bit BMP");
    EXPECT_TRUE(p.warnings.empty()) << p.warnings.front();
    const DecodedPicture shown = shownByPlayer(p);
    ASSERT_EQ((PictureSize{shown.width, shown.height}), p.shown);
    EXPECT_LE(worstDifference(shown, false), 8);
    int steepest = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 1; x < shown.width; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                const std::size_t at = (static_cast<std::size_t>(y) * shown.width + x) * 3 + ch;
                steepest = std::max(steepest, std::abs(shown.rgb[at] - shown.rgb[at - 3]));
            }
    EXPECT_LE(steepest, 2);

    // The same picture, kept at its size, and a JPEG enlarged.
    EXPECT_FALSE(prepareCardPicture(makePhoto("bmp", 40, 30), PictureFit{false, {}}, 4, 4).rewritten);
    const PreparedPicture jpeg = prepareCardPicture(makePhoto("orient6", 300, 400), PictureFit{}, 5, 4);
    ASSERT_FALSE(jpeg.refusal) << *jpeg.refusal;
    EXPECT_EQ(jpeg.shown, (PictureSize{475, 628})) << "as wide as the box's height lets it grow";
    EXPECT_LE(worstDifference(shownByPlayer(jpeg), false), 10);
}

TEST(CardPicture, LargePhotoShrinksIntoTheBoxKeepingItsShape) {
    struct Case {
        std::string kind;
        PictureSize box;
        PictureSize shown;
        const char* summary;
    };
    const Case cases[] = {
        // Every scaled size divides by the board's 4 x 4, the closest such within the box.
        {"rgb", {300, 300}, {300, 224}, "scaled 640 \u00D7 480 to 300 \u00D7 224, written as a JPEG"},
        {"orient6", {300, 300}, {300, 224}, "scaled 480 \u00D7 640 to 300 \u00D7 224, turned 90\u00B0"},
        {"orient3", {1000, 1000}, {640, 480}, "turned 180\u00B0 to 640 \u00D7 480, written"},
        {"cmyk", {320, 1000}, {320, 240}, "scaled 640 \u00D7 480 to 320 \u00D7 240"},
        {"bmp", {200, 200}, {200, 148}, "scaled 640 \u00D7 480 to 200 \u00D7 148, written as a 24-bit BMP"},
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
    // Without fitting only the orientation is applied.
    const PreparedPicture kept =
        prepareCardPicture(makePhoto("orient8", 640, 480), PictureFit{false, {}}, 4, 4);
    EXPECT_EQ(kept.shown, (PictureSize{640, 480}));
    EXPECT_FALSE(kept.scaled);
}

// Every player decodes a JPEG with the same decoder, so a JPEG of any coding it reads goes on a card for
// Linux or Windows as it is; only a web card, shown by the browser's decoder, gets one written anew
// when its coding is one browsers lack.
TEST(CardPicture, OnlyAWebCardGetsItsJpegWrittenAnewInACodingBrowsersRead) {
    struct Case {
        const char* kind;
        bool plain;
    };
    for (const Case c : {Case{"rgb", true}, Case{"progressive", true}, Case{"grey", true},
                         Case{"arithmetic", false}, Case{"bmp", false}}) {
        SCOPED_TRACE(c.kind);
        const auto file = makePhoto(c.kind, 160, 120);
        EXPECT_EQ(isPlainJpeg(file), c.plain);
        for (const CardPlatform platform : {CardPlatform::Linux, CardPlatform::Windows, CardPlatform::Web}) {
            SCOPED_TRACE(static_cast<int>(platform));
            const PreparedPicture p = prepareCardPicture(file, PictureFit{false, {}}, 4, 4, platform);
            ASSERT_FALSE(p.refusal) << *p.refusal;
            const bool recode = platform == CardPlatform::Web && !c.plain && c.kind != std::string("bmp");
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
    EXPECT_EQ(fitted.shown, cardPictureSize({6400, 4000}, PictureFit{}, 4, 4).size);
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
        PictureFit fit;
        const char* says;
    };
    const Case cases[] = {
        {"JPEG cut short and closed", makePhoto("truncated", 320, 240), {}, "truncated JPEG"},
        {"JPEG cut short",
         std::vector<uint8_t>(cmyk.begin(), cmyk.begin() + cmyk.size() / 2),
         {},
         "truncated JPEG"},
        {"BMP of 24 000 001 pixels", claimsTooMuch, {}, "larger than the player holds (24 000 000 pixels"},
        {"BMP cut short", std::vector<uint8_t>(claimsTooMuch.begin(), claimsTooMuch.begin() + 60), {}, "BMP"},
        {"three pixels for four columns, kept at its size",
         makePhoto("rgb", 3, 40),
         {false, {}},
         "too small for 4 \u00D7 4 tiles"},
        {"a text file",
         {'h', 'e', 'l', 'l', 'o'},
         {},
         "not a picture a card is made from (JPEG, PNG, HEIC, WebP, GIF, TIFF or BMP)"},
    };
    for (const auto& c : cases) {
        const PreparedPicture p = prepareCardPicture(c.file, c.fit, 4, 4);
        ASSERT_TRUE(p.refusal) << c.name;
        EXPECT_NE(p.refusal->find(c.says), std::string::npos) << c.name << ": " << *p.refusal;
        EXPECT_TRUE(p.bytes.empty());
    }
    const PreparedPicture tiny = prepareCardPicture(makePhoto("rgb", 40, 30), PictureFit{false, {}}, 4, 4);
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

TEST(ScreenFit, ScaledSizesDivideByTheBoardAndANarrowPictureWidensToTheWindow) {
    struct Case {
        const char* name;
        PictureSize whole;
        PictureFit fit;
        int cols, rows;
        PictureSize size;
        bool enlarged;
    };
    const PictureFit laptop{}; // 1286 x 630
    const Case cases[] = {
        {"a camera photo", {4000, 3000}, laptop, 4, 4, {840, 628}, false},
        {"473 wide on 5 columns, 630 high on 20 rows", {946, 1260}, laptop, 5, 20, {475, 620}, false},
        {"rounded within the box, not past it", {1300, 600}, laptop, 4, 4, {1284, 592}, false},
        {"rounded within the picture's own size", {1001, 631}, laptop, 4, 4, {1000, 628}, false},
        {"a picture that fits keeps its size", {600, 401}, laptop, 7, 3, {600, 401}, false},
        {"a thumbnail", {40, 30}, laptop, 4, 4, {528, 392}, true},
        {"a thumbnail on 5 x 3", {40, 30}, laptop, 5, 3, {525, 393}, true},
        {"tall and narrow: the box's height stops it", {100, 400}, laptop, 4, 4, {160, 628}, true},
        {"already as tall as the box", {100, 630}, laptop, 4, 4, {100, 630}, false},
        {"a box narrower than the window", {100, 80}, {true, {300, 300}}, 4, 4, {300, 240}, true},
        {"a sliver with no row to spare", {20000, 3}, laptop, 4, 4, {1284, 1}, false},
        {"kept at its size", {40, 30}, {false, {}}, 4, 4, {40, 30}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CardPictureSize fitted = cardPictureSize(c.whole, c.fit, c.cols, c.rows);
        EXPECT_EQ(fitted.size, c.size);
        EXPECT_EQ(fitted.enlarged, c.enlarged);
    }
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
