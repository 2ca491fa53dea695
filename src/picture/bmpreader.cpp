// Windows bitmap files through Qt's BMP reader, after a check that the file holds all its pixels.
#include "picture/bmpreader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <cstdint>
#include <cstdlib>

namespace {

// Megabytes a single decoded picture may take; the same bound Qt keeps by default, stated here
// so that a change of Qt's default cannot loosen it.
constexpr int allocationLimitMb = 256;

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
// picture is cut short must fail instead. A picture larger than the player may hold fails too.
PictureVerdict checkWholePicture(const QByteArray& b) {
    PictureVerdict v;
    const auto refuse = [&v](PictureFault fault, const char* detail = "") {
        v.fault = fault;
        v.detail = detail;
        return v;
    };
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M')
        return refuse(PictureFault::Damaged, "not a Windows bitmap");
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
            return refuse(PictureFault::Damaged, "an unknown bitmap header");
        width = static_cast<int32_t>(read32(b, 18));
        height = std::llabs(static_cast<int32_t>(read32(b, 22)));
        bitsPerPixel = read16(b, 28);
        compression = read32(b, 30);
    }
    // Far beyond any picture Qt would allocate, and small enough that the sizes below cannot overflow.
    constexpr int64_t maxSide = 65536;
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide)
        return refuse(PictureFault::Damaged, "a picture of no pixels");
    v.width = static_cast<int32_t>(width);
    v.height = static_cast<int32_t>(height);
    if (width > kMaxPictureSide || height > kMaxPictureSide ||
        static_cast<uint64_t>(width * height) > kMaxPicturePixels)
        return refuse(PictureFault::TooLarge);
    if (pixelsAt >= static_cast<uint64_t>(b.size()))
        return refuse(PictureFault::Truncated);
    bool whole = true;
    switch (compression) {
    case Uncompressed:
    case Bitfields:
    case AlphaBitfields: {
        if (bitsPerPixel == 0 || bitsPerPixel > 32)
            return refuse(PictureFault::Damaged, "an impossible number of bits a pixel");
        const int64_t stride = (width * bitsPerPixel + 31) / 32 * 4;
        whole = stride > 0 && pixelsAt + stride * height <= b.size();
        break;
    }
    case Rle8:
        whole = rleStreamIsWhole(b, pixelsAt, false);
        break;
    case Rle4:
        whole = rleStreamIsWhole(b, pixelsAt, true);
        break;
    default:
        break;
    }
    return whole ? v : refuse(PictureFault::Truncated);
}

} // namespace

BmpReading readBmp(const QByteArray& bytes) {
    BmpReading result;
    if (bytes.size() > kMaxBmpFileSize) {
        result.verdict.fault = PictureFault::FileTooLarge;
        return result;
    }
    result.verdict = checkWholePicture(bytes);
    if (!result.verdict.ok())
        return result;

    QImageReader::setAllocationLimit(allocationLimitMb);
    QByteArray shared = bytes;
    QBuffer buffer(&shared);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setDecideFormatFromContent(false);
    if (!reader.read(&result.image)) {
        result.image = QImage();
        result.verdict.fault = PictureFault::Damaged;
        result.verdict.detail = reader.errorString().toStdString();
    }
    return result;
}

QImage readBmpFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBmpFileSize)
        return QImage();
    // readAll sizes its buffer by the file; read(max) would reserve the whole maximum up front.
    QByteArray bytes = file.readAll();
    file.close();
    return readBmp(bytes).image;
}
