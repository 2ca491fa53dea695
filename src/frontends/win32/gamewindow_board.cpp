// Painting the board the game lays out, straight from its bevelled picture; fitting and placing the
// window; the pictures, the numbered squares and the click from the program's resources.
#include "cardcolours.h"
#include "game/placement.h"
#include "gamewindow.h"
#include "resource.h"
#include "wicpicture.h"
#include "widetext.h"
#include "wincanvas.h"

#include <cstring>

namespace {

TRect ToTRect(const RECT& r) {
    return TRect{r.left, r.top, r.right, r.bottom};
}

RECT WorkArea() {
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

} // namespace

void TFormMain::InvalidateBoard() {
    const RECT board = BoardArea();
    InvalidateRect(window, &board, FALSE);
}

void TFormMain::RepaintBoardNow(const TRect& rect) {
    // Straight onto the window, outside the paint message: a slide's frame is on screen before the
    // slide sleeps.
    HDC dc = GetDC(window);
    PaintBoard(dc, RECT{rect.Left, rect.Top, rect.Right, rect.Bottom});
    ReleaseDC(window, dc);
    GdiFlush();
}

void TFormMain::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    PaintBoard(dc, ps.rcPaint);
    EndPaint(window, &ps);
}

void TFormMain::PaintBoard(HDC dc, const RECT& wanted) {
    const RECT board = BoardArea();
    RECT rect{};
    if (!IntersectRect(&rect, &wanted, &board))
        return;
    static const GamePicture none;
    WinCanvas canvas(dc, game->Picture() ? *game->Picture() : none, StoneTexture(), stretchedStone);
    game->PaintBoard(canvas, ToTRect(rect));
}

RgbColour TFormMain::SystemColour(uint32_t index) {
    return DesktopSystemColour(index);
}

void TFormMain::FitWindowToPicture(int32_t width, int32_t height) {
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    RECT outer{0, 0, width, height + statusHeight};
    AdjustWindowRectEx(&outer, style, TRUE, 0);
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A menu bar wider than the window wraps onto more lines, which the arithmetic above cannot know.
    RECT client{};
    GetClientRect(window, &client);
    const int missing = height + statusHeight - client.bottom;
    if (missing > 0)
        SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top + missing,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFormMain::CentreOnWorkArea() {
    RECT outer{};
    GetWindowRect(window, &outer);
    const WindowPoint at =
        CentredOnWorkArea(ToTRect(WorkArea()), outer.right - outer.left, outer.bottom - outer.top);
    SetWindowPos(window, nullptr, at.X, at.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFormMain::KeepOnWorkArea() {
    RECT outer{};
    GetWindowRect(window, &outer);
    if (LiesOutsideWorkArea(ToTRect(WorkArea()), ToTRect(outer)))
        CentreOnWorkArea();
}

std::optional<GamePicture> TFormMain::ReadPicture(const std::string& path, CardPictureKind kind) {
    if (std::optional<GamePicture> ahead = files.TakeDecodedPicture())
        return ahead;
    return ReadWicPicture(path, kind);
}

GamePicture TFormMain::DrawNumericPicture(const NumericPicture& numbers) {
    const NumericGeometry& g = numbers.Geometry;
    GamePicture picture{g.Width, g.Height, {}};
    if (g.Width <= 0 || g.Height <= 0)
        return picture;
    const BITMAPINFO info = TopDownInfo(g.Width, g.Height);
    void* bits = nullptr;
    HBITMAP canvas = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (canvas == nullptr)
        return picture;
    HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ oldBitmap = SelectObject(dc, canvas);
    HFONT font = CreateFontW(-numbers.FontPixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                             Wide(numbers.FontFamily).c_str());
    const HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, ColourOfCardValue(numbers.FontColour));
    SetBkMode(dc, OPAQUE);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    for (const NumericSquare& square : numbers.Squares) {
        const COLORREF colour = ColourOfCardValue(square.Colour);
        const RECT cell{square.Cell.Left, square.Cell.Top, square.Cell.Right, square.Cell.Bottom};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &cell, brush);
        DeleteObject(brush);
        const std::wstring text = Wide(square.Text);
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        const TRect at = CentredInSquare(square.Cell, size.cx, metrics.tmHeight);
        SetBkColor(dc, colour);
        TextOutW(dc, at.Left, at.Top, text.c_str(), static_cast<int>(text.size()));
    }
    GdiFlush();
    picture.Pixels.resize(static_cast<std::size_t>(picture.Stride()) *
                          static_cast<std::size_t>(picture.Height));
    std::memcpy(picture.Pixels.data(), bits, picture.Pixels.size());
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(font);
    DeleteDC(dc);
    DeleteObject(canvas);
    return picture;
}

std::vector<uint8_t> TFormMain::ClickSound() {
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(IDR_CLICK_WAVE), MAKEINTRESOURCEW(10));
    if (found == nullptr)
        return {};
    HGLOBAL loaded = LoadResource(instance, found);
    const DWORD size = SizeofResource(instance, found);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
    if (bytes == nullptr || size == 0)
        return {};
    return std::vector<uint8_t>(bytes, bytes + size);
}

const GamePicture& TFormMain::StoneTexture() {
    if (!stone) {
        stone = GamePicture{};
        HBITMAP bitmap = static_cast<HBITMAP>(
            LoadImageW(instance, MAKEINTRESOURCEW(IDB_STONE), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        BITMAP shape{};
        if (bitmap != nullptr && GetObjectW(bitmap, sizeof shape, &shape) != 0 && shape.bmWidth > 0 &&
            shape.bmHeight > 0) {
            GamePicture texture{shape.bmWidth, shape.bmHeight, {}};
            texture.Pixels.resize(static_cast<std::size_t>(texture.Stride()) *
                                  static_cast<std::size_t>(texture.Height));
            BITMAPINFO info = TopDownInfo(texture.Width, texture.Height);
            HDC dc = GetDC(nullptr);
            if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(texture.Height), texture.Pixels.data(), &info,
                          DIB_RGB_COLORS) == texture.Height)
                stone = std::move(texture);
            ReleaseDC(nullptr, dc);
        }
        if (bitmap != nullptr)
            DeleteObject(bitmap);
    }
    return *stone;
}
