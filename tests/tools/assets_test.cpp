// The committed click, stone and icons are exactly what their generators make, in the formats the program
// reads.
#include "generatorrun.h"

#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>
#include <map>

namespace {

std::vector<uint8_t> generate(const std::string& program, std::vector<std::string> args,
                              const std::string& name) {
    TempFolder folder;
    args.push_back(folder.file(name).string());
    RunResult run = runProgram(program, args);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return readBytes(folder.file(name));
}

} // namespace

TEST(GeneratedAssets, EachGeneratorRecreatesItsCommittedFileByteForByte) {
    struct Case {
        const char* program;
        std::vector<std::string> args;
        const char* committed;
    };
    const Case cases[] = {
        {GEN_CLICK, {}, "resources/click.wav"},
        {GEN_STONE, {}, "resources/stone.bmp"},
        {GEN_ICON, {"tilvaro"}, "resources/icons/tilvaro.png"},
        {GEN_ICON, {"greeting"}, "resources/icons/greeting.png"},
        // The Windows player's icons: the same drawings in the icon file format, chosen by the name,
        // at every size Windows asks for; the glyphs of its OK and start buttons.
        {GEN_ICON, {"tilvaro"}, "resources/icons/tilvaro.ico"},
        {GEN_ICON, {"greeting"}, "resources/icons/greeting.ico"},
        {GEN_ICON, {"ok"}, "resources/icons/ok.ico"},
        {GEN_ICON, {"close"}, "resources/icons/close.ico"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> committed = readBytes(sourceFile(c.committed));
        ASSERT_FALSE(committed.empty()) << c.committed;
        const std::string committedName = c.committed;
        const bool icon = committedName.ends_with(".ico");
        EXPECT_EQ(generate(c.program, c.args, icon ? "out.ico" : "out"), committed)
            << c.committed << " has drifted from its generator";
    }
}

TEST(GeneratedAssets, ClickIsA426ByteMonoEightBitWaveOf314Samples) {
    std::vector<uint8_t> wav = readBytes(sourceFile("resources/click.wav"));
    ASSERT_EQ(wav.size(), 426u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(le32At(wav, 4), 426u - 8);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");

    // Walk the chunks: each must fit, and together they must fill the file exactly.
    size_t pos = 12, dataAt = 0, dataSize = 0;
    bool sawFmt = false, sawSampler = false;
    while (pos + 8 <= wav.size()) {
        std::string id(wav.begin() + pos, wav.begin() + pos + 4);
        uint32_t size = le32At(wav, pos + 4);
        ASSERT_LE(pos + 8 + size, wav.size()) << id;
        if (id == "fmt ") {
            sawFmt = true;
            EXPECT_EQ(le16At(wav, pos + 8), 1) << "PCM";
            EXPECT_EQ(le16At(wav, pos + 10), 1) << "channels";
            EXPECT_EQ(le32At(wav, pos + 12), 22050u) << "sample rate";
            EXPECT_EQ(le32At(wav, pos + 16), 22050u) << "bytes per second";
            EXPECT_EQ(le16At(wav, pos + 20), 1) << "block align";
            EXPECT_EQ(le16At(wav, pos + 22), 8) << "bits per sample";
        } else if (id == "data") {
            dataAt = pos + 8;
            dataSize = size;
        } else if (id == "smpl") {
            sawSampler = true;
            EXPECT_GE(size, 36u);
            uint32_t loops = le32At(wav, pos + 8 + 28), extra = le32At(wav, pos + 8 + 32);
            EXPECT_EQ(size, 36 + loops * 24 + extra);
        }
        pos += 8 + size + (size & 1);
    }
    EXPECT_EQ(pos, wav.size());
    EXPECT_TRUE(sawFmt);
    EXPECT_TRUE(sawSampler);
    ASSERT_EQ(dataSize, 314u);

    // Audible, and ending on silence so the click does not end in a pop.
    int peak = 0;
    for (size_t i = 0; i < dataSize; ++i)
        peak = std::max(peak, std::abs(wav[dataAt + i] - 128));
    EXPECT_GT(peak, 40);
    EXPECT_EQ(wav[dataAt + dataSize - 1], 128);
}

TEST(GeneratedAssets, StoneIsA64By64PaletteBitmapOf33Colours) {
    std::vector<uint8_t> bmp = readBytes(sourceFile("resources/stone.bmp"));
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(le32At(bmp, 2), bmp.size());
    EXPECT_EQ(le32At(bmp, 18), 64u);
    EXPECT_EQ(le32At(bmp, 22), 64u);
    EXPECT_EQ(le16At(bmp, 28), 8) << "bits per pixel";
    EXPECT_EQ(le32At(bmp, 30), 0u) << "uncompressed";
    EXPECT_EQ(le32At(bmp, 46), 33u) << "colours used";
    uint32_t pixelsAt = le32At(bmp, 10);
    EXPECT_EQ(pixelsAt, 14u + 40 + 33 * 4);
    ASSERT_EQ(bmp.size(), pixelsAt + 64u * 64);
    for (size_t i = pixelsAt; i < bmp.size(); ++i)
        ASSERT_LT(bmp[i], 33) << "pixel " << i - pixelsAt << " points outside the palette";

    QImage image;
    ASSERT_TRUE(image.loadFromData(bmp.data(), static_cast<int>(bmp.size()), "BMP"));
    EXPECT_EQ(image.size(), QSize(64, 64));
}

TEST(GeneratedAssets, IconsAre32By32PngsTheGreetingPieceOnATransparentGround) {
    QImage program(QString::fromStdString(sourceFile("resources/icons/tilvaro.png").string()), "PNG");
    QImage greeting(QString::fromStdString(sourceFile("resources/icons/greeting.png").string()), "PNG");
    ASSERT_EQ(program.size(), QSize(32, 32));
    ASSERT_EQ(greeting.size(), QSize(32, 32));

    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(qAlpha(program.pixel(x, y)), 255) << x << "," << y;
    EXPECT_EQ(program.pixel(0, 0), qRgb(0, 0, 0)) << "black frame";
    EXPECT_EQ(program.pixel(15, 8), qRgb(0, 0, 0)) << "black line between the tiles";

    EXPECT_EQ(qAlpha(greeting.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(greeting.pixel(31, 31)), 0);
    EXPECT_EQ(qAlpha(greeting.pixel(16, 16)), 255);
    QRgb topBand = greeting.pixel(13, 7), bottomBand = greeting.pixel(6, 26);
    EXPECT_GT(qRed(topBand), 200) << "red band at the top";
    EXPECT_LT(qGreen(topBand), 80);
    EXPECT_GT(qBlue(bottomBand), 150) << "purple band at the bottom";
    EXPECT_GT(qRed(bottomBand), 100);
}

// Windows picks the image nearest the size it draws: the small icon, 150 %, the large icon,
// Explorer's medium and huge views. Each is the 32 x 32 drawing at that size, read back through
// Qt's own icon reader, the 256 x 256 one compressed as PNG inside the file.
TEST(GeneratedAssets, WindowsIconsCarryEverySizeOfTheSameDrawing) {
    for (const char* name : {"tilvaro", "greeting"}) {
        const QString base = QString::fromStdString(sourceFile("resources/icons").string()) + "/" + name;
        const QImage reference(base + ".png", "PNG");
        QImageReader reader(base + ".ico", "ICO");
        std::map<int, QImage> images;
        for (int i = 0; i < reader.imageCount(); ++i) {
            ASSERT_TRUE(reader.jumpToImage(i)) << name;
            const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
            ASSERT_FALSE(image.isNull())
                << name << " image " << i << ": " << reader.errorString().toStdString();
            EXPECT_EQ(image.width(), image.height()) << name;
            images[image.width()] = image;
        }
        std::vector<int> sizes;
        for (const auto& [size, image] : images)
            sizes.push_back(size);
        EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 256})) << name;
        if (images.count(32) == 0 || images.count(256) == 0)
            continue;
        EXPECT_EQ(images[32], reference.convertToFormat(QImage::Format_ARGB32)) << name;
        // Eight times as large: each block of 8 x 8, averaged, covers what the reference's pixel
        // covers, and inside a patch of one colour has that colour; the piece's antialiased edges
        // are drawn from its shape at each size, so they match only roughly.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                int alpha = 0, red = 0, green = 0, blue = 0;
                for (int by = 0; by < 8; ++by)
                    for (int bx = 0; bx < 8; ++bx) {
                        const QRgb p = images[256].pixel(x * 8 + bx, y * 8 + by);
                        alpha += qAlpha(p);
                        red += qRed(p) * qAlpha(p);
                        green += qGreen(p) * qAlpha(p);
                        blue += qBlue(p) * qAlpha(p);
                    }
                const QRgb want = reference.pixel(x, y);
                ASSERT_LE(std::abs(alpha / 64 - qAlpha(want)), 40) << name << " at " << x << "," << y;
                bool inside = x > 0 && y > 0 && x < 31 && y < 31;
                for (int dy = -1; inside && dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        inside = inside && reference.pixel(x + dx, y + dy) == want;
                if (inside && qAlpha(want) == 255)
                    ASSERT_LE(std::abs(red / alpha - qRed(want)) + std::abs(green / alpha - qGreen(want)) +
                                  std::abs(blue / alpha - qBlue(want)),
                              24)
                        << name << " at " << x << "," << y;
            }
    }
}
