// Windows bitmap files through Qt's BMP reader, after a check that the file holds all its pixels.
#include "platform/bmpreader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <cstdint>
#include <cstdlib>

namespace {

// Megabytes a single decoded picture may take; the same bound Qt keeps by default, stated here
// so that a change of Qt's default cannot loosen it.
constexpr int allocationLimitMb = 256;
constexpr qint64 maxFileSize = 512LL * 1024 * 1024;

enum Compression : uint32_t { Uncompressed = 0, Rle8 = 1, Rle4 = 2, Bitfields = 3, AlphaBitfields = 6 };

uint32_t read16(const QByteArray& b, qsizetype at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}
uint32_t read32(const QByteArray& b, qsizetype at) {
    return read16(b, at) | read16(b, at + 2) << 16;
}

// Walks the run-length stream up to its end-of-bitmap mark; a stream cut short has none.
bool rleStreamIsWhole(const QByteArray& b, qsizetype at, bool fourBits) {
    const qsizetype size = b.size();
    while (at + 2 <= size) {
        const auto count = static_cast<uint8_t>(b[at]);
        const auto value = static_cast<uint8_t>(b[at + 1]);
        at += 2;
        if (count != 0)
            continue;
        if (value == 1)
            return true;
        if (value == 0)
            continue;
        if (value == 2) {
            at += 2;
            continue;
        }
        qsizetype literal = fourBits ? (value + 1) / 2 : value;
        literal += literal & 1;
        at += literal;
    }
    return false;
}

// Qt fills the missing rows of a short file with nothing and calls it a success; a card whose
// picture is cut short must fail instead.
bool holdsWholePicture(const QByteArray& b) {
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M')
        return false;
    const uint32_t pixelsAt = read32(b, 10);
    const uint32_t headerSize = read32(b, 14);
    int64_t width = 0;
    int64_t height = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t compression = Uncompressed;
    if (headerSize == 12) {
        width = read16(b, 18);
        height = read16(b, 20);
        bitsPerPixel = read16(b, 24);
    } else {
        if (headerSize < 40 || b.size() < 14 + 40)
            return false;
        width = static_cast<int32_t>(read32(b, 18));
        height = std::llabs(static_cast<int32_t>(read32(b, 22)));
        bitsPerPixel = read16(b, 28);
        compression = read32(b, 30);
    }
    // Far beyond any picture Qt would allocate, and small enough that the sizes below cannot overflow.
    constexpr int64_t maxSide = 65536;
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide ||
        pixelsAt >= static_cast<uint64_t>(b.size()))
        return false;
    switch (compression) {
    case Uncompressed:
    case Bitfields:
    case AlphaBitfields: {
        if (bitsPerPixel == 0 || bitsPerPixel > 32)
            return false;
        const int64_t stride = (width * bitsPerPixel + 31) / 32 * 4;
        return stride > 0 && pixelsAt + stride * height <= b.size();
    }
    case Rle8:
        return rleStreamIsWhole(b, pixelsAt, false);
    case Rle4:
        return rleStreamIsWhole(b, pixelsAt, true);
    default:
        return true;
    }
}

} // namespace

QImage readBmpFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxFileSize)
        return QImage();
    // readAll sizes its buffer by the file; read(max) would reserve the whole maximum up front.
    QByteArray bytes = file.readAll();
    if (bytes.size() > maxFileSize)
        return QImage();
    file.close();
    if (!holdsWholePicture(bytes))
        return QImage();

    QImageReader::setAllocationLimit(allocationLimitMb);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setDecideFormatFromContent(false);
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image;
}
