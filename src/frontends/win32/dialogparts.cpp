// Building the companion dialogs in pixels.
#include "dialogparts.h"

#include <shellapi.h>

int WindowDpi(HWND window) {
    // Windows 10 knows each window's own; older systems have one for the whole screen.
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow != nullptr && window != nullptr) {
        if (const UINT dpi = getDpiForWindow(window); dpi != 0)
            return static_cast<int>(dpi);
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

HFONT CreateLayoutFont(int dpi, bool bold, bool underline) {
    return CreateFontW(-Scaled(11, dpi), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, underline ? TRUE : FALSE,
                       FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
}

std::vector<WORD> BlankDialogTemplate(DWORD style, DWORD exStyle) {
    // DLGTEMPLATE, then empty menu, class and title arrays; DWORD-aligned as the system wants it.
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD) + 3 + 1, 0);
    auto* dialog = reinterpret_cast<DLGTEMPLATE*>(words.data());
    dialog->style = style;
    dialog->dwExtendedStyle = exStyle;
    dialog->cdit = 0;
    dialog->cx = 100;
    dialog->cy = 100;
    return words;
}

namespace {

SIZE TextSize(HWND label, const std::wstring& text) {
    HDC dc = GetDC(label);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
    const HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, 0, 0};
    // Measured as a label draws it: access keys taken out, lines broken at line feeds.
    DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &r, DT_CALCRECT | DT_LEFT | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    // One pixel more than the glyphs' advance: a smoothed last glyph may reach a pixel past it.
    return SIZE{text.empty() ? 0 : r.right - r.left + 1, r.bottom - r.top};
}

} // namespace

HWND AddLabel(HWND parent, int id, int x, int y, const std::wstring& text, HFONT font, DWORD extraStyle) {
    HWND label = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | extraStyle, x, y, 1, 1,
                                 parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleW(nullptr), nullptr);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetLabelText(label, text);
    return label;
}

void SetLabelText(HWND label, const std::wstring& text) {
    const std::wstring shown = WithWindowsLineBreaks(text);
    SetWindowTextW(label, shown.c_str());
    const SIZE size = TextSize(label, shown);
    SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetButtonGlyph(HWND button, int iconId, int dpi) {
    // Shared, so the system keeps the icon for as long as the program runs; one size per program.
    const int size = Scaled(16, dpi);
    const HANDLE icon =
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconId), IMAGE_ICON, size, size, LR_SHARED);
    if (icon != nullptr)
        SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
}

void SetClientSize(HWND window, int width, int height) {
    RECT r{0, 0, width, height};
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    AdjustWindowRectEx(&r, style, GetMenu(window) != nullptr, exStyle);
    SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CentreOnScreen(HWND window) {
    RECT outer{};
    GetWindowRect(window, &outer);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void OpenAddress(const std::wstring& address) {
    ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::wstring WithWindowsLineBreaks(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r') {
            out += L"\r\n";
            if (i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
        } else if (text[i] == L'\n') {
            out += L"\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

bool HandleLinkMessage(HWND dialog, HWND link, int linkId, const std::wstring& address, UINT message,
                       WPARAM wParam, LPARAM lParam, INT_PTR& result) {
    switch (message) {
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lParam) != link)
            return false;
        SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 255));
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
        result = reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
        return true;
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(wParam) != link)
            return false;
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
        result = TRUE;
        return true;
    case WM_COMMAND:
        if (LOWORD(wParam) != linkId)
            return false;
        if (HIWORD(wParam) == STN_CLICKED)
            OpenAddress(address);
        result = TRUE;
        return true;
    }
    return false;
}
