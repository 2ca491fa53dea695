// The thumbnail window.
#include "thumbnailwindow.h"

#include "dialogparts.h"
#include "game/companionwindows.h"
#include "widetext.h"
#include "wincanvas.h"
#include "windowowner.h"

namespace {

constexpr wchar_t kClassName[] = L"TilvaroThumbnail";
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;

} // namespace

void ThumbnailWindow::Register(HINSTANCE instance) {
    WNDCLASSEXW kind{};
    kind.cbSize = sizeof kind;
    kind.lpfnWndProc = Proc;
    kind.hInstance = instance;
    kind.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // No background brush: every paint covers the whole client area.
    kind.lpszClassName = kClassName;
    RegisterClassExW(&kind);
}

ThumbnailWindow::ThumbnailWindow(HWND owner, UINT closeMessage) : owner(owner), closeMessage(closeMessage) {
    const ThumbnailWindowRule& rule = TheThumbnailWindow();
    CreateWindowExW(kExStyle, kClassName, Wide(rule.Title).c_str(), kStyle, 210, 142, rule.FirstOuterWidth,
                    rule.FirstOuterHeight, owner, nullptr, GetModuleHandleW(nullptr), this);
}

ThumbnailWindow::~ThumbnailWindow() {
    if (window != nullptr) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
}

LRESULT CALLBACK ThumbnailWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = AttachedOwner(window, message, lParam, &ThumbnailWindow::window, WindowKind::Window);
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->OnMessage(message, wParam, lParam);
}

void ThumbnailWindow::SetPicture(const GamePicture* b) {
    picture = b != nullptr && !b->Empty() ? b : nullptr;
    if (picture != nullptr) {
        SetClientSize(window, TheThumbnailWindow().ClientWidthFor(picture->Width),
                      TheThumbnailWindow().ClientHeightFor(picture->Height));
        PlaceInWorkAreaCorner();
    }
    InvalidateRect(window, nullptr, FALSE);
}

void ThumbnailWindow::Show() {
    PlaceInWorkAreaCorner();
    ShowWindow(window, SW_SHOWNOACTIVATE);
}

void ThumbnailWindow::PlaceInWorkAreaCorner() {
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT outer{};
    GetWindowRect(window, &outer);
    const WindowPoint at = InWorkAreaCorner(TRect{area.left, area.top, area.right, area.bottom},
                                            outer.right - outer.left, outer.bottom - outer.top);
    SetWindowPos(window, nullptr, at.X, at.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ThumbnailWindow::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client{};
    GetClientRect(window, &client);
    if (picture != nullptr) {
        // Rows and columns are dropped or repeated, never blended; the aspect ratio is not kept.
        SetStretchBltMode(dc, COLORONCOLOR);
        const BITMAPINFO info = TopDownInfo(picture->Width, picture->Height);
        StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, picture->Width, picture->Height,
                      picture->Pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    } else {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    EndPaint(window, &ps);
}

LRESULT ThumbnailWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND self = window;
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SIZE:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_CLOSE:
        PostMessageW(owner, closeMessage, 0, 0);
        return 0;
    case WM_NCDESTROY:
        window = nullptr;
        break;
    }
    return DefWindowProcW(self, message, wParam, lParam);
}
