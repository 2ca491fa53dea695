// Draws cells into a 32-bit image or through a painter.
#include "frontends/qt/board/boardcanvas.h"

#include "puzzle/tpuzzle.h"

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Below this the first writes fault in few enough pages that a mapping of its own is not worth it.
constexpr qsizetype kPrefaultBytes = qsizetype{1} << 20;

// munmap needs the length as well as the address, so both travel with the image as its cleanup
// data.
struct Mapping {
    void* address;
    std::size_t bytes;
};

// QImage calls this when the last image sharing the pixels is gone. It must run exactly once for
// each mapping.
void Unmap(void* info) {
    auto* mapping = static_cast<Mapping*>(info);
    munmap(mapping->address, mapping->bytes);
    delete mapping;
}

// Turns red, green, blue bytes into opaque 0xAARRGGBB words: 10 20 30 in hex becomes 0xFF102030.
void ConvertRowPlain(const uchar* from, uint32_t* to, int32_t count) {
    for (int32_t x = 0; x < count; ++x, from += 3)
        to[x] = 0xFF000000u | (uint32_t{from[0]} << 16) | (uint32_t{from[1]} << 8) | from[2];
}

#if defined(__x86_64__)
// Four pixels a step with one byte shuffle; the plain loop above is four times slower.
__attribute__((target("ssse3"))) void ConvertRowShuffled(const uchar* from, uint32_t* to, int32_t count) {
    // Each pixel's bytes are reversed, because a little-endian word stores blue first. An index of
    // -1 yields a zero byte, which the alpha mask then fills with FF.
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int32_t x = 0;
    // Each step reads 16 bytes and uses 12, so it stops while 18 bytes of the row remain.
    for (; x + 6 <= count; x += 4) {
        // With 10 pixels, the steps at x = 0 and x = 4 run, the second reading bytes 12 to 27 of
        // 30. The last two pixels are left to the plain loop.
        const __m128i bytes =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + static_cast<std::ptrdiff_t>(x) * 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x),
                         _mm_or_si128(_mm_shuffle_epi8(bytes, order), alpha));
    }
    // At most five pixels remain; a row shorter than six is converted here entirely.
    ConvertRowPlain(from + static_cast<std::ptrdiff_t>(x) * 3, to + x, count - x);
}

void ConvertRow(const uchar* from, uint32_t* to, int32_t count) {
    // The processor is asked once, on the first call. The shuffled version is compiled for SSSE3
    // and would stop the program with an illegal instruction on a processor without it.
    static const bool shuffle = __builtin_cpu_supports("ssse3");
    if (shuffle)
        ConvertRowShuffled(from, to, count);
    else
        ConvertRowPlain(from, to, count);
}
#else
void ConvertRow(const uchar* from, uint32_t* to, int32_t count) {
    ConvertRowPlain(from, to, count);
}
#endif

} // namespace

// Nothing is copied: the images must outlive the canvas. A null picture or stone is allowed and
// makes the matching draw call do nothing.
BoardCanvas::BoardCanvas(QImage& target, const QImage* picture, const QImage* stone)
    : target(target), picture(picture), stone(stone) {}

void BoardCanvas::CopyPicture(const TRect& source, const TRect& dest) {
    if (picture == nullptr || picture->isNull() || target.isNull())
        return;
    // Clip the pair of rectangles together so that both stay inside their images.
    const int32_t width = std::min(source.Width(), dest.Width());
    const int32_t height = std::min(source.Height(), dest.Height());
    // One offset serves both rectangles, so the pixels stay paired: with source.Left at -5 and
    // dest.Left at -2, the first 5 columns are skipped on both sides.
    const int32_t skipX = std::max({0, -source.Left, -dest.Left});
    const int32_t skipY = std::max({0, -source.Top, -dest.Top});
    const int32_t endX = std::min({width, picture->width() - source.Left, target.width() - dest.Left});
    const int32_t endY = std::min({height, picture->height() - source.Top, target.height() - dest.Top});
    // Also catches empty or inverted rectangles, whose end cannot pass the skip, which is at least
    // zero.
    if (skipX >= endX || skipY >= endY)
        return;
    const int32_t count = endX - skipX;
    // Any format other than RGB888 is taken to have four bytes a pixel and is copied unconverted,
    // so it must match the target's layout.
    const bool packed = picture->format() == QImage::Format_RGB888;
    const std::ptrdiff_t fromPixel = packed ? 3 : 4;
    for (int32_t y = skipY; y < endY; ++y) {
        const uchar* from = picture->constScanLine(source.Top + y) + (source.Left + skipX) * fromPixel;
        auto* to = reinterpret_cast<uint32_t*>(target.scanLine(dest.Top + y)) + dest.Left + skipX;
        if (!packed) {
            std::memcpy(to, from, static_cast<std::size_t>(count) * 4);
            continue;
        }
        // A 24-bit picture (the card maker's preview) is converted row by row as it is copied,
        // rather than held a second time as 32 bits.
        ConvertRow(from, to, count);
    }
}

void BoardCanvas::StretchStone(const TRect& dest) {
    if (stone == nullptr || stone->isNull() || target.isNull() || dest.Width() <= 0 || dest.Height() <= 0)
        return;
    // Clipping limits only which pixels are written. The source is still looked up by distance
    // from the unclipped dest, so a half-visible cell shows the same pixels it would show whole.
    const int32_t x0 = std::max(0, dest.Left);
    const int32_t x1 = std::min(target.width(), dest.Right);
    const int32_t y0 = std::max(0, dest.Top);
    const int32_t y1 = std::min(target.height(), dest.Bottom);
    const int64_t sw = stone->width();
    const int64_t sh = stone->height();
    for (int32_t y = y0; y < y1; ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(
            stone->constScanLine(NearestSource(y - dest.Top, dest.Height(), static_cast<int32_t>(sh))));
        auto* to = reinterpret_cast<uint32_t*>(target.scanLine(y));
        for (int32_t x = x0; x < x1; ++x)
            to[x] = from[NearestSource(x - dest.Left, dest.Width(), static_cast<int32_t>(sw))];
    }
}

// The colour brings no alpha of its own, so it is made opaque here; FillImageRect stores what it
// is given.
void BoardCanvas::FillRect(const TRect& rect, RgbColour colour) {
    FillImageRect(target, rect, 0xFF000000u | colour);
}

// The stretched stone belongs to the caller, which lets it survive from one short-lived canvas to
// the next.
PainterCanvas::PainterCanvas(QPainter& painter, const QImage& picture, const GamePicture* stone,
                             GamePicture& stretchedStone)
    : painter(painter), picture(picture), stone(stone), stretchedStone(stretchedStone) {}

void PainterCanvas::CopyPicture(const TRect& source, const TRect& dest) {
    // The smaller size is used for both sides, so the picture is cropped to fit and never scaled.
    const int32_t width = std::min(source.Width(), dest.Width());
    const int32_t height = std::min(source.Height(), dest.Height());
    if (width <= 0 || height <= 0)
        return;
    // The painter keeps the source inside the picture; a 32-bit picture onto a 32-bit window is a
    // plain copy of rows.
    painter.drawImage(QPoint(dest.Left, dest.Top), picture, QRect(source.Left, source.Top, width, height));
}

void PainterCanvas::StretchStone(const TRect& dest) {
    if (stone == nullptr || stone->Empty() || dest.Width() <= 0 || dest.Height() <= 0)
        return;
    // Only the size is compared, so stretching happens once for equal cells. A caller that
    // switches to another stone must empty the cached one, or the old stone keeps being drawn.
    if (stretchedStone.Width != dest.Width() || stretchedStone.Height != dest.Height())
        stretchedStone = StretchNearest(*stone, dest.Width(), dest.Height());
    // The view borrows the cached pixels without copying them, so it must not outlive them or be
    // kept past this call.
    const QImage view(stretchedStone.Pixels.data(), stretchedStone.Width, stretchedStone.Height,
                      static_cast<qsizetype>(stretchedStone.Stride()), QImage::Format_RGB32);
    painter.drawImage(QPoint(dest.Left, dest.Top), view);
}

void PainterCanvas::FillRect(const TRect& rect, RgbColour colour) {
    painter.fillRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()),
                     QColor::fromRgb(0xFF000000u | colour));
}

// The view holds a raw pointer into the picture. Calling bits first gives a shared QImage its own
// copy of the pixels, so the pointer is good only until the picture is replaced or detaches again.
PictureView ViewOfPicture(QImage& picture) {
    PictureView view;
    view.Width = picture.width();
    view.Height = picture.height();
    view.Pixels = picture.bits();
    view.Stride = picture.bytesPerLine();
    view.BytesPerPixel = picture.depth() / 8;
    return view;
}

void DrawCells(QImage& board, QImage& picture, const QImage* stone, const TPuzzle& puzzle) {
    // Taken before drawing starts, so any detaching is done and the view and the canvas read the
    // same pixels.
    const PictureView view = ViewOfPicture(picture);
    BoardCanvas canvas(board, &picture, stone);
    for (int32_t row = 0; row < puzzle.Rows(); ++row)
        for (int32_t col = 0; col < puzzle.Cols(); ++col)
            puzzle.Tile(col, row).Draw(canvas, &view);
}

// Right and Bottom are exclusive: a rectangle from 0 to 10 fills columns 0 to 9. Parts outside the
// image are clipped away. The image must have 32-bit pixels.
void FillImageRect(QImage& to, const TRect& rect, QRgb colour) {
    const int32_t x0 = std::max(0, rect.Left);
    const int32_t y0 = std::max(0, rect.Top);
    const int32_t x1 = std::min(rect.Right, to.width());
    const int32_t y1 = std::min(rect.Bottom, to.height());
    if (x0 >= x1 || y0 >= y1)
        return;
    for (int32_t y = y0; y < y1; ++y) {
        auto* row = reinterpret_cast<QRgb*>(to.scanLine(y));
        std::fill(row + x0, row + x1, colour);
    }
}

// Gets large images their memory in one go, so the first drawing does not stop for a page fault on
// each new page. A refused mapping falls back to an ordinary QImage. Callers must paint every
// pixel: mapped memory starts as zeros, but QImage's own is uninitialised.
QImage NewPrefaultedImage(QSize size, QImage::Format format) {
    const int bits = QImage::toPixelFormat(format).bitsPerPixel();
    if (size.isEmpty() || bits <= 0)
        return QImage(size, format);
    // Rows padded to 32 bits, as QImage lays out its own.
    const qsizetype bytesPerLine = (qsizetype{size.width()} * bits + 31) / 32 * 4;
    // A 24-bit row of 5 pixels needs 15 bytes and takes 16. A 32-bit image of 512 by 512 comes to
    // exactly 1 MiB, which is enough to be mapped.
    const qsizetype bytes = bytesPerLine * size.height();
    if (bytes < kPrefaultBytes)
        return QImage(size, format);
    void* address = mmap(nullptr, static_cast<std::size_t>(bytes), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (address == MAP_FAILED)
        return QImage(size, format);
    auto* mapping = new Mapping{address, static_cast<std::size_t>(bytes)};
    QImage image(static_cast<uchar*>(address), size.width(), size.height(), bytesPerLine, format, Unmap,
                 mapping);
    // A null image has not taken over the mapping, so it is released here.
    if (image.isNull()) {
        Unmap(mapping);
        return QImage(size, format);
    }
    return image;
}

// Makes a deep copy whose pages are already present when it is large enough. Where no new image
// can be had, QImage's own copy decides the result.
QImage CopyPrefaulted(const QImage& image) {
    QImage copy = NewPrefaultedImage(image.size(), image.format());
    if (copy.isNull() || image.isNull())
        return image.copy();
    // The source may have a different row padding, so rows are copied one by one at the shorter
    // length, which stays inside both buffers.
    const auto bytes = static_cast<std::size_t>(std::min(image.bytesPerLine(), copy.bytesPerLine()));
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(copy.scanLine(y), image.constScanLine(y), bytes);
    return copy;
}
