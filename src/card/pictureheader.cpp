// Reading a picture's claimed size from its JPEG markers or its bitmap header.
#include "pictureheader.h"

#include "picturebounds.h"

#include <cstdlib>

namespace {

uint32_t bigEndian16(std::span<const uint8_t> b, std::size_t at) {
    return uint32_t{b[at]} << 8 | b[at + 1];
}

uint32_t littleEndian16(std::span<const uint8_t> b, std::size_t at) {
    return b[at] | uint32_t{b[at + 1]} << 8;
}

uint32_t littleEndian32(std::span<const uint8_t> b, std::size_t at) {
    return littleEndian16(b, at) | littleEndian16(b, at + 2) << 16;
}

PictureHeader sized(uint64_t width, uint64_t height) {
    PictureHeader header;
    header.width = static_cast<uint32_t>(width);
    header.height = static_cast<uint32_t>(height);
    if (width == 0 || height == 0)
        header.verdict = PictureHeader::Verdict::NotOfItsKind;
    else if (!PictureWithinBounds(width, height))
        header.verdict = PictureHeader::Verdict::TooLarge;
    else
        header.verdict = PictureHeader::Verdict::Fits;
    return header;
}

bool isFrameHeader(uint8_t marker) {
    // SOF0 to SOF15 but DHT (C4), JPG (C8) and DAC (CC), which share the range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

PictureHeader readJpeg(std::span<const uint8_t> b) {
    const std::size_t size = b.size();
    if (size < 2 || b[0] != 0xFF || b[1] != 0xD8)
        return {};
    std::size_t at = 2;
    for (;;) {
        // As libjpeg finds the next marker: bytes up to an 0xFF are skipped, fill bytes too, and a
        // stuffed zero is no marker.
        while (at < size && b[at] != 0xFF)
            ++at;
        while (at < size && b[at] == 0xFF)
            ++at;
        if (at >= size)
            return {};
        const uint8_t marker = b[at++];
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // a stuffed zero, TEM or a restart marker: nothing follows it
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA)
            return {}; // a second start, or the end or a scan before any frame header
        if (at + 2 > size)
            return {};
        const std::size_t length = bigEndian16(b, at);
        if (length < 2)
            return {};
        if (isFrameHeader(marker)) {
            // Length, sample precision, then the number of lines and of samples a line.
            if (length < 7 || at + 7 > size)
                return {};
            return sized(bigEndian16(b, at + 5), bigEndian16(b, at + 3));
        }
        at += length;
    }
}

PictureHeader readBmp(std::span<const uint8_t> b) {
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M')
        return {};
    const uint32_t headerSize = littleEndian32(b, 14);
    if (headerSize == 12)
        return sized(littleEndian16(b, 18), littleEndian16(b, 20));
    if (headerSize < 40 || b.size() < 14 + 40)
        return {};
    const auto width = static_cast<int32_t>(littleEndian32(b, 18));
    // A negative height is a picture stored from the top row down.
    const int64_t height = std::llabs(static_cast<int32_t>(littleEndian32(b, 22)));
    if (width <= 0)
        return {};
    return sized(static_cast<uint64_t>(width), static_cast<uint64_t>(height));
}

} // namespace

PictureHeader ReadPictureHeader(CardPictureKind kind, std::span<const uint8_t> file) {
    switch (kind) {
    case CardPictureKind::Jpeg:
        return readJpeg(file);
    case CardPictureKind::Bmp:
        return readBmp(file);
    case CardPictureKind::None:
        break;
    }
    return {};
}
