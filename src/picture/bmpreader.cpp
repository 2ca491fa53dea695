// Windows bitmap files through Qt's BMP reader, after a check that the file holds all its pixels.
#include "picture/bmpreader.h"

#include "card/pictureheader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cstdint>
#include <span>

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
// picture is cut short must fail instead. A picture larger than the player may hold fails first, by
// the header check every player makes.
PictureVerdict checkWholePicture(const QByteArray& b) {
    PictureVerdict v;
    const auto refuse = [&v](PictureFault fault, const char* detail = "") {
        v.fault = fault;
        v.detail = detail;
        return v;
    };
    const PictureHeader header =
        ReadPictureHeader(CardPictureKind::Bmp, std::span(reinterpret_cast<const uint8_t*>(b.constData()),
                                                          static_cast<std::size_t>(b.size())));
    v.width = static_cast<int32_t>(std::min<uint32_t>(header.width, INT32_MAX));
    v.height = static_cast<int32_t>(std::min<uint32_t>(header.height, INT32_MAX));
    if (header.verdict == PictureHeader::Verdict::NotOfItsKind)
        return refuse(PictureFault::Damaged,
                      v.width == 0 && v.height == 0 ? "not a Windows bitmap" : "a picture of no pixels");
    if (header.verdict == PictureHeader::Verdict::TooLarge)
        return refuse(PictureFault::TooLarge);
    const int64_t width = v.width;
    const int64_t height = v.height;
    const uint32_t pixelsAt = read32(b, 10);
    const bool coreHeader = read32(b, 14) == 12;
    const uint32_t bitsPerPixel = read16(b, coreHeader ? 24 : 28);
    const uint32_t compression = coreHeader ? Uncompressed : read32(b, 30);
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
    if (static_cast<uint64_t>(bytes.size()) > kMaxBmpFileSize) {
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
    if (!file.open(QIODevice::ReadOnly) || static_cast<uint64_t>(file.size()) > kMaxBmpFileSize)
        return QImage();
    // readAll sizes its buffer by the file; read(max) would reserve the whole maximum up front.
    QByteArray bytes = file.readAll();
    file.close();
    return readBmp(bytes).image;
}
