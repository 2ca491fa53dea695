// Draws cells into a 32-bit back buffer.
#include "main/boardcanvas.h"

#include <algorithm>
#include <cstring>

// Either picture may be null; the method that draws from it then leaves the target untouched.
BoardCanvas::BoardCanvas(QImage& target, const QImage* tiles, const QImage* stone)
    : target(target), tiles(tiles), stone(stone) {}

// Copies pixels one to one, without scaling, over the smaller of the two sizes. Both images must
// hold four bytes per pixel, as rows are copied raw.
void BoardCanvas::CopyPicture(const TRect& source, const TRect& dest) {
    if (tiles == nullptr || tiles->isNull() || target.isNull())
        return;
    // Clip the pair of rectangles together so that both stay inside their images.
    const int32_t width = std::min(source.Width(), dest.Width());
    const int32_t height = std::min(source.Height(), dest.Height());
    // Offsets count from both rectangles' corners, so one skip moves source and target together.
    // With source.Left 0, dest.Left -5 and width 20, columns 5 to 19 are copied, starting at
    // target column 0.
    const int32_t skipX = std::max({0, -source.Left, -dest.Left});
    const int32_t skipY = std::max({0, -source.Top, -dest.Top});
    const int32_t endX = std::min({width, tiles->width() - source.Left, target.width() - dest.Left});
    const int32_t endY = std::min({height, tiles->height() - source.Top, target.height() - dest.Top});
    if (skipX >= endX || skipY >= endY)
        return;
    const std::size_t bytes = static_cast<std::size_t>(endX - skipX) * 4;
    for (int32_t y = skipY; y < endY; ++y) {
        const uchar* from =
            tiles->constScanLine(source.Top + y) + static_cast<std::ptrdiff_t>(source.Left + skipX) * 4;
        uchar* to = target.scanLine(dest.Top + y) + static_cast<std::ptrdiff_t>(dest.Left + skipX) * 4;
        std::memcpy(to, from, bytes);
    }
}

void BoardCanvas::StretchStone(const TRect& dest) {
    if (stone == nullptr || stone->isNull() || target.isNull() || dest.Width() <= 0 || dest.Height() <= 0)
        return;
    // Only the loop bounds are clipped; the scaling below still uses the whole of dest, so a
    // partly hidden stone keeps its proportions.
    const int32_t x0 = std::max(0, dest.Left);
    const int32_t x1 = std::min(target.width(), dest.Right);
    const int32_t y0 = std::max(0, dest.Top);
    const int32_t y1 = std::min(target.height(), dest.Bottom);
    const int64_t sw = stone->width();
    const int64_t sh = stone->height();
    for (int32_t y = y0; y < y1; ++y) {
        // Nearest source row, rounded down: a 64-row stone over 100 rows gives row 32 for 50 and
        // 63 for 99, never past the end. The product is 64-bit, so it cannot overflow.
        const auto sy = static_cast<int32_t>((y - dest.Top) * sh / dest.Height());
        const auto* from = reinterpret_cast<const uint32_t*>(stone->constScanLine(sy));
        auto* to = reinterpret_cast<uint32_t*>(target.scanLine(y));
        for (int32_t x = x0; x < x1; ++x)
            to[x] = from[(x - dest.Left) * sw / dest.Width()];
    }
}

// The rectangle has the same position in both images, which must have four bytes per pixel.
void CopyImageRect(const QImage& from, QImage& to, const TRect& rect) {
    const int32_t x0 = std::max(0, rect.Left);
    const int32_t y0 = std::max(0, rect.Top);
    const int32_t x1 = std::min({rect.Right, from.width(), to.width()});
    const int32_t y1 = std::min({rect.Bottom, from.height(), to.height()});
    if (x0 >= x1 || y0 >= y1)
        return;
    const std::size_t bytes = static_cast<std::size_t>(x1 - x0) * 4;
    for (int32_t y = y0; y < y1; ++y)
        std::memcpy(to.scanLine(y) + static_cast<std::ptrdiff_t>(x0) * 4,
                    from.constScanLine(y) + static_cast<std::ptrdiff_t>(x0) * 4, bytes);
}
