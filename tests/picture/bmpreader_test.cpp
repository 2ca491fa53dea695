// Reading Windows bitmaps: real 24-bit and 8-bit files, and files that only pretend to be.
#include "picture/bmpreader.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, std::size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(Bytes& b, std::size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

QRgb expectedPixel(int x, int y) {
    return qRgb(x * 40, y * 50, 200 - x * 10);
}

// A bottom-up BITMAPINFOHEADER file. The 8-bit one holds a palette entry per pixel position.
Bytes makeBmp(int width, int height, int bitsPerPixel) {
    const int paletteEntries = bitsPerPixel == 8 ? 256 : 0;
    const int stride = ((width * bitsPerPixel / 8) + 3) / 4 * 4;
    const std::size_t pixelsAt = 14 + 40 + static_cast<std::size_t>(paletteEntries) * 4;
    Bytes b(pixelsAt + static_cast<std::size_t>(stride * height), 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<uint32_t>(b.size()));
    put32(b, 10, static_cast<uint32_t>(pixelsAt));
    put32(b, 14, 40);
    put32(b, 18, static_cast<uint32_t>(width));
    put32(b, 22, static_cast<uint32_t>(height));
    put16(b, 26, 1);
    put16(b, 28, static_cast<uint32_t>(bitsPerPixel));
    put32(b, 46, static_cast<uint32_t>(paletteEntries));
    for (int y = 0; y < height; ++y) {
        const std::size_t row = pixelsAt + static_cast<std::size_t>((height - 1 - y) * stride);
        for (int x = 0; x < width; ++x) {
            const QRgb c = expectedPixel(x, y);
            if (bitsPerPixel == 8) {
                const int index = y * width + x;
                const std::size_t entry = 54 + static_cast<std::size_t>(index) * 4;
                b[entry] = static_cast<uint8_t>(qBlue(c));
                b[entry + 1] = static_cast<uint8_t>(qGreen(c));
                b[entry + 2] = static_cast<uint8_t>(qRed(c));
                b[row + static_cast<std::size_t>(x)] = static_cast<uint8_t>(index);
            } else {
                b[row + static_cast<std::size_t>(x) * 3] = static_cast<uint8_t>(qBlue(c));
                b[row + static_cast<std::size_t>(x) * 3 + 1] = static_cast<uint8_t>(qGreen(c));
                b[row + static_cast<std::size_t>(x) * 3 + 2] = static_cast<uint8_t>(qRed(c));
            }
        }
    }
    return b;
}

// Reads the bytes as the picture file of a card would be read, from a file named .bmp.
QImage readAsBmpFile(const Bytes& bytes) {
    // The process id keeps parallel runs of this test from sharing a file.
    const QString path =
        QString::fromStdString(::testing::TempDir()) + QString::number(getpid()) + "-test.bmp";
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    file.close();
    QImage image = readBmpFile(path);
    QFile::remove(path);
    return image;
}

TEST(BmpReader, TrueColourAndPalettePicturesRead) {
    for (int bits : {24, 8}) {
        SCOPED_TRACE(bits);
        const QImage image = readAsBmpFile(makeBmp(5, 3, bits));
        ASSERT_FALSE(image.isNull());
        ASSERT_EQ(image.size(), QSize(5, 3));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(image.pixel(x, y), expectedPixel(x, y)) << x << "," << y;
    }
}

TEST(BmpReader, RunLengthPictureReadsOnlyWithItsEndMark) {
    // 4 x 2, two palette entries: the bottom row white, the top row black.
    const Bytes stream = {4, 1, 0, 0, 4, 0, 0, 1};
    Bytes rle(14 + 40 + 8, 0);
    rle[0] = 'B';
    rle[1] = 'M';
    put32(rle, 10, static_cast<uint32_t>(rle.size()));
    put32(rle, 14, 40);
    put32(rle, 18, 4);
    put32(rle, 22, 2);
    put16(rle, 26, 1);
    put16(rle, 28, 8);
    put32(rle, 30, 1);
    put32(rle, 46, 2);
    for (int i = 0; i < 3; ++i)
        rle[58 + static_cast<std::size_t>(i)] = 0xFF;
    rle.insert(rle.end(), stream.begin(), stream.end());
    put32(rle, 2, static_cast<uint32_t>(rle.size()));

    const QImage image = readAsBmpFile(rle);
    ASSERT_EQ(image.size(), QSize(4, 2));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(3, 1), qRgb(255, 255, 255));

    EXPECT_TRUE(readAsBmpFile(Bytes(rle.begin(), rle.end() - 2)).isNull());
}

TEST(BmpReader, AnythingButAWholeBitmapFails) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(4, 4, QImage::Format_RGB32).save(&buffer, "PNG");
    const Bytes pngBytes(png.begin(), png.end());

    Bytes garbage(2048);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<uint8_t>(i * 73 + 11);

    Bytes huge = makeBmp(4, 4, 24);
    put32(huge, 18, 30000);
    put32(huge, 22, 30000);

    const Bytes whole = makeBmp(64, 64, 24);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"PNG named .bmp", pngBytes},
        {"garbage", garbage},
        {"empty", {}},
        {"header only", Bytes(whole.begin(), whole.begin() + 54)},
        {"pixels cut at half", Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2))},
        {"header claims 30000 x 30000", huge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(readAsBmpFile(c.bytes).isNull());
    }
    EXPECT_TRUE(readBmpFile(QString::fromStdString(::testing::TempDir()) + "no-such-file.bmp").isNull());
}

TEST(BmpReader, TinyFileClaimingAHugePictureIsRefusedBeforeDecoding) {
    // A run-length file of a kilobyte that claims 8190 x 8190 pixels: whole, but beyond the bound.
    Bytes rle(14 + 40 + 8, 0);
    rle[0] = 'B';
    rle[1] = 'M';
    put32(rle, 10, static_cast<uint32_t>(rle.size()));
    put32(rle, 14, 40);
    put32(rle, 18, 8190);
    put32(rle, 22, 8190);
    put16(rle, 26, 1);
    put16(rle, 28, 8);
    put32(rle, 30, 1);
    put32(rle, 46, 2);
    for (int i = 0; i < 900; ++i) {
        rle.push_back(0);
        rle.push_back(0);
    }
    rle.push_back(0);
    rle.push_back(1);
    const BmpReading huge =
        readBmp(QByteArray(reinterpret_cast<const char*>(rle.data()), static_cast<qsizetype>(rle.size())));
    EXPECT_TRUE(huge.image.isNull());
    EXPECT_EQ(huge.verdict.fault, PictureFault::TooLarge);
    EXPECT_TRUE(readAsBmpFile(rle).isNull());

    const Bytes whole = makeBmp(64, 64, 24);
    const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
    EXPECT_EQ(
        readBmp(QByteArray(reinterpret_cast<const char*>(cut.data()), static_cast<qsizetype>(cut.size())))
            .verdict.fault,
        PictureFault::Truncated);
}

} // namespace
