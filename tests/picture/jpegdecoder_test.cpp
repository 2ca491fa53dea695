// JPEG decoding: real pictures made here with libjpeg, and damaged or hostile ones.
#include "picture/jpegencoder.h"
#include "picture/jpegfile.h"
#include "picture/picturedecoder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A smooth picture, so JPEG's loss stays small and a wrong channel order shows.
uint8_t sample(int x, int y, int channel) {
    return static_cast<uint8_t>((x * 7 + y * 3 + channel * 80) % 256);
}

struct EncodeExtras {
    bool arithmetic = false;
    unsigned restartRows = 0;
};

Bytes encodeJpeg(int width, int height, int components, bool progressive,
                 const std::vector<jpeg_scan_info>& scans = {}, EncodeExtras extras = {}) {
    JpegSettings settings;
    settings.width = width;
    settings.height = height;
    settings.components = components;
    settings.quality = 98;
    // No chroma subsampling, so every pixel keeps its own colour.
    settings.fullResolution = components == 3;
    settings.progressive = progressive;
    settings.adjust = [&](jpeg_compress_struct& cinfo) {
        cinfo.arith_code = extras.arithmetic ? TRUE : FALSE;
        cinfo.restart_in_rows = static_cast<int>(extras.restartRows);
        if (!scans.empty()) {
            cinfo.scan_info = scans.data();
            cinfo.num_scans = static_cast<int>(scans.size());
        }
    };
    std::vector<uint8_t> row(static_cast<std::size_t>(width * components));
    return ::encodeJpeg(settings, [&](int32_t y) {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                row[static_cast<std::size_t>(x * components + c)] = sample(x, static_cast<int>(y), c);
        return row.data();
    });
}

Bytes withClaimedSize(Bytes jpeg, unsigned width, unsigned height) {
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(height);
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<uint8_t>(width);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no SOF marker";
    return jpeg;
}

std::optional<DecodedPicture> decode(const Bytes& bytes) {
    return decodeJpeg(bytes.data(), bytes.size());
}

TEST(JpegDecoder, ColourAndGreyPicturesDecodeToRgbAtFullSize) {
    struct Case {
        const char* name;
        int components;
        bool progressive;
    };
    const Case cases[] = {{"baseline colour", 3, false}, {"progressive colour", 3, true}, {"grey", 1, false}};
    constexpr int width = 37, height = 21; // not a multiple of the 8-pixel blocks
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = decode(encodeJpeg(width, height, c.components, c.progressive));
        ASSERT_TRUE(picture.has_value());
        ASSERT_EQ(picture->width, width);
        ASSERT_EQ(picture->height, height);
        ASSERT_EQ(picture->rgb.size(), static_cast<std::size_t>(width * height * 3));
        int worst = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    const int expected = sample(x, y, c.components == 3 ? ch : 0);
                    const int got = picture->rgb[static_cast<std::size_t>((y * width + x) * 3 + ch)];
                    worst = std::max(worst, std::abs(expected - got));
                }
        EXPECT_LE(worst, 12);
    }
}

TEST(JpegDecoder, ThirtyTwoBitLayoutHoldsTheSameColoursAsRgb) {
    struct Case {
        const char* name;
        int components;
        bool progressive;
    };
    const Case cases[] = {
        {"baseline colour", 3, false}, {"progressive colour", 3, true}, {"grey", 1, false}, {"CMYK", 4, false}};
    constexpr int width = 37, height = 21;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes jpeg = encodeJpeg(width, height, c.components, c.progressive);
        const auto rgb = decodeJpegChecked(jpeg.data(), jpeg.size()).picture;
        const auto words = decodeJpegChecked(jpeg.data(), jpeg.size(), 1, PixelLayout::Xrgb32).picture;
        ASSERT_TRUE(rgb.has_value());
        ASSERT_TRUE(words.has_value());
        ASSERT_EQ(words->bytesPerPixel, 4);
        ASSERT_EQ(words->rgb.size(), static_cast<std::size_t>(width * height * 4));
        for (int i = 0; i < width * height; ++i) {
            uint32_t word = 0;
            std::memcpy(&word, words->rgb.data() + static_cast<std::ptrdiff_t>(i) * 4, 4);
            const uint8_t* pixel = rgb->rgb.data() + static_cast<std::ptrdiff_t>(i) * 3;
            const uint32_t expected = 0xFF000000u | (uint32_t{pixel[0]} << 16) | (uint32_t{pixel[1]} << 8) | pixel[2];
            ASSERT_EQ(word, expected) << "pixel " << i;
        }
    }
}

TEST(JpegDecoder, DamagedOrForeignDataFails) {
    const Bytes good = encodeJpeg(64, 48, 3, false);
    const Bytes progressive = encodeJpeg(64, 48, 3, true);
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                       0,    0,   0,   1,   0,    0,    0,    1,    8, 2, 0, 0,  0,   0,   0,   0};
    Bytes garbage(4096);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<uint8_t>(i * 131 + 7);
    Bytes noScan(good.begin(), good.begin() + 2);
    noScan.push_back(0xFF);
    noScan.push_back(0xD9);

    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"cut at half", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"progressive cut at half",
         Bytes(progressive.begin(), progressive.begin() + static_cast<long>(progressive.size() / 2))},
        {"end marker missing", Bytes(good.begin(), good.end() - 2)},
        {"only the start marker", Bytes(good.begin(), good.begin() + 2)},
        {"start and end markers only", noScan},
        {"PNG", png},
        {"garbage", garbage},
        {"header claims 20000 columns", withClaimedSize(good, 20000, 8)},
        {"header claims 16000 x 16000", withClaimedSize(good, 16000, 16000)},
        {"header claims zero rows", withClaimedSize(good, 64, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decode(c.bytes).has_value());
    }
    EXPECT_FALSE(decodeJpeg(nullptr, 0).has_value());
    EXPECT_FALSE(decodeJpeg(good.data(), 0).has_value());
}

Bytes cutAndClosed(const Bytes& whole, double share) {
    Bytes cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() * share));
    cut.push_back(0xFF);
    cut.push_back(0xD9);
    return cut;
}

TEST(JpegDecoder, EveryPrematureEndIsRefusedAsTruncated) {
    // libjpeg pads all of these with grey; some it reports as the file's end, some as a marker met
    // inside the data (the end marker of a file cut short and closed again). An arithmetic-coded
    // file cut short and closed again is the one it cannot tell: there a marker may end the data.
    const Bytes baseline = encodeJpeg(256, 192, 3, false);
    const Bytes progressive = encodeJpeg(256, 192, 3, true);
    const Bytes restarts = encodeJpeg(256, 192, 3, false, {}, {false, 1});
    const Bytes arithmetic = encodeJpeg(256, 192, 3, false, {}, {true, 0});
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"baseline cut", Bytes(baseline.begin(), baseline.begin() + static_cast<long>(baseline.size() / 2))},
        {"baseline cut and closed", cutAndClosed(baseline, 0.5)},
        {"baseline cut near its end and closed", cutAndClosed(baseline, 0.97)},
        {"progressive cut and closed", cutAndClosed(progressive, 0.5)},
        {"progressive cut",
         Bytes(progressive.begin(), progressive.begin() + static_cast<long>(progressive.size() * 0.8))},
        {"restart intervals cut and closed", cutAndClosed(restarts, 0.5)},
        {"arithmetic cut",
         Bytes(arithmetic.begin(), arithmetic.begin() + static_cast<long>(arithmetic.size() / 2))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JpegDecoding d = decodeJpegChecked(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(d.picture.has_value());
        EXPECT_EQ(d.verdict.fault, PictureFault::Truncated) << d.verdict.detail;
    }
    for (const Bytes* whole : {&baseline, &progressive, &restarts, &arithmetic})
        EXPECT_TRUE(decode(*whole).has_value());
}

TEST(JpegDecoder, PixelBoundHoldsWhateverTheHeaderClaims) {
    const Bytes good = encodeJpeg(64, 48, 3, false);
    struct Case {
        unsigned width, height;
        PictureFault fault;
    };
    // 6000 x 4000 is exactly the bound: past the header it fails only because the data is missing.
    const Case cases[] = {{6000, 4000, PictureFault::Truncated},
                          {6000, 4001, PictureFault::TooLarge},
                          {16384, 3000, PictureFault::TooLarge},
                          {16385, 8, PictureFault::TooLarge}};
    for (const auto& c : cases) {
        const Bytes forged = withClaimedSize(good, c.width, c.height);
        const JpegDecoding d = decodeJpegChecked(forged.data(), forged.size());
        EXPECT_FALSE(d.picture.has_value());
        EXPECT_EQ(d.verdict.fault, c.fault) << c.width << " x " << c.height;
        EXPECT_EQ(d.verdict.width, static_cast<int32_t>(c.width));
    }
    const Bytes huge = withClaimedSize(good, 6000, 4001);
    EXPECT_NE(describePictureVerdict(decodeJpegChecked(huge.data(), huge.size()).verdict, "JPEG")
                  .find("JPEG of 6000 \u00D7 4001 pixels is larger than the player holds"),
              std::string::npos);
}

// A grey progressive script: the DC scan, then each AC coefficient alone, optionally in two
// passes of one bit each.
std::vector<jpeg_scan_info> oneCoefficientPerScan(bool refine) {
    std::vector<jpeg_scan_info> scans;
    scans.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 0});
    for (int k = 1; k < 64; ++k) {
        scans.push_back({1, {0, 0, 0, 0}, k, k, 0, refine ? 1 : 0});
        if (refine)
            scans.push_back({1, {0, 0, 0, 0}, k, k, 1, 0});
    }
    return scans;
}

TEST(JpegDecoder, PictureWithHundredsOfScansIsRefused) {
    // Every scan walks the whole picture again, so a flood of scans would keep us decoding for minutes.
    EXPECT_TRUE(decode(encodeJpeg(16, 16, 1, false, oneCoefficientPerScan(false))).has_value());
    EXPECT_FALSE(decode(encodeJpeg(16, 16, 1, false, oneCoefficientPerScan(true))).has_value());
}

TEST(JpegDecoder, FileIsReadWhole) {
    const Bytes jpeg = encodeJpeg(20, 10, 3, false);
    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "-jpegdecoder_test.jpg";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    }
    const auto picture = decodeJpegFile(path);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, 20);
    EXPECT_EQ(picture->height, 10);
    std::remove(path.c_str());

    EXPECT_FALSE(decodeJpegFile(path).has_value());
    EXPECT_FALSE(decodeJpegFile(::testing::TempDir()).has_value());
}

} // namespace
