// Converting a decoded photo to RGB rows in small chunks, transparency laid on the background.
#include "cardmaking/photorows.h"

#include "cardmaking/areascaler.h"

#include <algorithm>
#include <cstring>

namespace {

// Rows converted at a time: enough to keep Qt's converter busy, small beside any picture.
constexpr int32_t kChunkRows = 32;

// One sample laid on the background: straight alpha, or colour already multiplied by its alpha.
uint8_t over(uint32_t colour, uint32_t alpha, uint32_t background, bool premultiplied) {
    // The sum stays scaled by 255 until the end. With background 255 and alpha 128, a straight 200
    // gives 200 * 128 + 255 * 127 = 57985, and so 227; the premultiplied 100 gives 25500 + 32385 =
    // 57885, also 227.
    const uint32_t covered = background * (255 - alpha);
    const uint32_t value = premultiplied ? colour * 255 + covered : colour * alpha + covered;
    // Adding 127 rounds to the nearest value. The cap matters for a premultiplied sample larger
    // than its alpha: 200 at alpha 100 on 255 would come to 355 and wrap in a byte.
    return static_cast<uint8_t>(std::min<uint32_t>((value + 127) / 255, 255));
}

} // namespace

// premultiplied keeps its default of false here, because row converts pictures with alpha to
// RGBA8888, which is straight.
PhotoRows::PhotoRows(const QImage& decoded, uint32_t colour)
    : image(&decoded), width(decoded.width()), height(decoded.height()),
      rgba(decoded.hasAlphaChannel()), background{static_cast<uint8_t>(colour >> 16),
                                                  static_cast<uint8_t>(colour >> 8),
                                                  static_cast<uint8_t>(colour)} {}

PhotoRows::PhotoRows(const uint8_t* samples, std::size_t rowBytes, int32_t w, int32_t h, bool withAlpha,
                     bool alphaPremultiplied, uint32_t colour)
    : rows(samples), stride(rowBytes), width(w), height(h), rgba(withAlpha),
      premultiplied(alphaPremultiplied), background{static_cast<uint8_t>(colour >> 16),
                                                    static_cast<uint8_t>(colour >> 8),
                                                    static_cast<uint8_t>(colour)} {}

// The pointer leads into chunk, laid or the caller's samples, so use the row before asking for
// another: the next call may overwrite it.
const uint8_t* PhotoRows::row(int32_t y) {
    const uint8_t* in = nullptr;
    if (image != nullptr) {
        if (chunk.isNull() || y < chunkFirst || y >= chunkFirst + chunk.height()) {
            // A copy of a few rows converts without touching, or detaching, the decoder's picture.
            chunkFirst = y;
            // The last chunk is cut to the rows left, since QImage::copy would fill rows beyond
            // the picture. At height 70, reading downwards, chunks start at 0, 32 and 64, the last
            // with 6 rows.
            chunk = image->copy(0, y, width, std::min(kChunkRows, height - y))
                        .convertToFormat(rgba ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        }
        in = chunk.constScanLine(y - chunkFirst);
    } else {
        in = rows + static_cast<std::size_t>(y) * stride;
    }
    if (!rgba)
        return in;
    const std::size_t w = static_cast<std::size_t>(width);
    laid.resize(w * 3);
    uint8_t* o = laid.data();
    for (std::size_t x = 0; x < w; ++x, in += 4, o += 3) {
        const uint32_t a = in[3];
        seenTransparent = seenTransparent || a != 255;
        for (int c = 0; c < 3; ++c)
            o[c] = a == 255 ? in[c] : over(in[c], a, background[c], premultiplied);
    }
    return laid.data();
}

DecodedPicture PhotoRows::take(PictureSize size) {
    // Equal sides pass this test, so the next one asks for at least one side to shrink. From 4000
    // x 3000, a size of 2000 x 3000 is scaled, while 5000 x 2000 is ignored and the picture kept
    // whole; read the result's own width and height.
    const bool smaller = size.width <= width && size.height <= height;
    if (smaller && (size.width < width || size.height < height))
        return scaleDownByArea(
            width, height, [this](int32_t y) { return row(y); }, size.width, size.height);
    DecodedPicture picture;
    picture.width = width;
    picture.height = height;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    picture.rgb.resize(rowBytes * static_cast<std::size_t>(height));
    // Only width * 3 bytes are taken from each row, so padding at the end of a source row is left
    // behind.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(picture.rgb.data() + static_cast<std::size_t>(y) * rowBytes, row(y), rowBytes);
    return picture;
}
