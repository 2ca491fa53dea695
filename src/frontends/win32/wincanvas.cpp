// Drawing the game's 32-bit pictures with GDI.
#include "wincanvas.h"

#include <algorithm>

BITMAPINFO TopDownInfo(int32_t width, int32_t height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

void DrawPicturePart(HDC dc, const GamePicture& picture, int32_t x, int32_t y, int32_t width, int32_t height,
                     int32_t toX, int32_t toY) {
    if (picture.Empty())
        return;
    const int32_t x0 = std::max(0, x);
    const int32_t y0 = std::max(0, y);
    const int32_t x1 = std::min(picture.Width, x + width);
    const int32_t y1 = std::min(picture.Height, y + height);
    if (x0 >= x1 || y0 >= y1)
        return;
    // The DIB handed over starts at the first row wanted and holds exactly the rows wanted, so the
    // source's vertical origin is the same whichever corner GDI counts it from.
    const BITMAPINFO info = TopDownInfo(picture.Width, y1 - y0);
    SetDIBitsToDevice(dc, toX + (x0 - x), toY + (y0 - y), static_cast<DWORD>(x1 - x0),
                      static_cast<DWORD>(y1 - y0), x0, 0, 0, static_cast<UINT>(y1 - y0), picture.Row(y0),
                      &info, DIB_RGB_COLORS);
}

WinCanvas::WinCanvas(HDC dc, const GamePicture& picture, const GamePicture& stone,
                     GamePicture& stretchedStone)
    : dc(dc), picture(picture), stone(stone), stretchedStone(stretchedStone) {}

void WinCanvas::CopyPicture(const TRect& source, const TRect& dest) {
    const int32_t width = std::min(source.Width(), dest.Width());
    const int32_t height = std::min(source.Height(), dest.Height());
    if (width <= 0 || height <= 0)
        return;
    DrawPicturePart(dc, picture, source.Left, source.Top, width, height, dest.Left, dest.Top);
}

void WinCanvas::StretchStone(const TRect& dest) {
    if (stone.Empty() || dest.Width() <= 0 || dest.Height() <= 0)
        return;
    if (stretchedStone.Width != dest.Width() || stretchedStone.Height != dest.Height())
        stretchedStone = StretchNearest(stone, dest.Width(), dest.Height());
    DrawPicturePart(dc, stretchedStone, 0, 0, dest.Width(), dest.Height(), dest.Left, dest.Top);
}

void WinCanvas::FillRect(const TRect& rect, RgbColour colour) {
    const RECT area{rect.Left, rect.Top, rect.Right, rect.Bottom};
    HBRUSH brush = CreateSolidBrush(RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
    ::FillRect(dc, &area, brush);
    DeleteObject(brush);
}
