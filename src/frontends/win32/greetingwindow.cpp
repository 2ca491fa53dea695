// The greeting window: bevelled panels, the card's texts, the maker's link and "Start the game".
#include "greetingwindow.h"

#include "dialogparts.h"
#include "game/companionwindows.h"
#include "resource.h"
#include "widetext.h"
#include "windowowner.h"

namespace {

constexpr int kLabel6 = 1006;

// The panels, in client pixels: the card, the maker's address, how to play.
constexpr RECT kPanel2{8, 8, 8 + 353, 8 + 113};
constexpr RECT kPanel4{8, 128, 8 + 353, 128 + 49};
constexpr RECT kPanel1{8, 184, 8 + 353, 184 + 57};

std::wstring SingleLine(const std::wstring& text) {
    std::wstring line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
            ++i;
        line += (text[i] == L'\r' || text[i] == L'\n') ? L' ' : text[i];
    }
    return line;
}

} // namespace

GreetingWindow::GreetingWindow(HWND owner) {
    const std::vector<WORD> layout =
        BlankDialogTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_EX_TOPMOST);
    CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(layout.data()),
                               owner, Proc, reinterpret_cast<LPARAM>(this));
}

GreetingWindow::~GreetingWindow() {
    if (window != nullptr)
        DestroyWindow(window);
    for (HFONT f : {font, bold, link})
        if (f != nullptr)
            DeleteObject(f);
    if (icon != nullptr)
        DestroyIcon(icon);
}

INT_PTR CALLBACK GreetingWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = AttachedOwner(window, message, lParam, &GreetingWindow::window, WindowKind::Dialog);
    if (message == WM_INITDIALOG) {
        self->Build();
        // The button takes the focus itself when the window shows.
        return FALSE;
    }
    return self != nullptr ? self->OnMessage(message, wParam, lParam) : FALSE;
}

int GreetingWindow::S(int pixels) const {
    return Scaled(pixels, dpi);
}

void GreetingWindow::Build() {
    dpi = WindowDpi(window);
    const GreetingWindowText& text = TheGreetingWindow();
    SetWindowTextW(window, Wide(text.Title).c_str());
    SetClientSize(window, S(text.ClientWidth), S(text.ClientHeight));
    font = CreateLayoutFont(dpi);
    bold = CreateLayoutFont(dpi, true);
    link = CreateLayoutFont(dpi, false, true);
    icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_GREETING), IMAGE_ICON, S(32), S(32), 0));

    const int px = kPanel2.left;
    const int py = kPanel2.top;
    HWND labelS = AddLabel(window, -1, S(px + 80), S(py + 8), Wide(text.FromLabel), bold);
    HWND labelR = AddLabel(window, -1, S(px + 92), S(py + 24), Wide(text.ToLabel), bold);
    // "To:" ends where "From:" ends, whatever the font's widths.
    RECT from{};
    RECT to{};
    GetWindowRect(labelS, &from);
    GetWindowRect(labelR, &to);
    SetWindowPos(labelR, nullptr, S(px + 80) + (from.right - from.left) - (to.right - to.left), S(py + 24), 0,
                 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    AddLabel(window, -1, S(px + 9), S(py + 40), Wide(text.MessageLabel), bold);
    labelSender = AddLabel(window, -1, S(px + 120), S(py + 8), Wide(text.SenderBeforeCard), font);
    labelRecipient = AddLabel(window, -1, S(px + 120), S(py + 24), Wide(text.RecipientBeforeCard), font);
    labelMessage = AddLabel(window, -1, S(px + 40), S(py + 56), Wide(text.MessageBeforeCard), font);

    AddLabel(window, -1, S(kPanel4.left + 8), S(kPanel4.top + 8), Wide(text.OrderLine), font);
    label6 = AddLabel(window, kLabel6, S(kPanel4.left + 24), S(kPanel4.top + 24), Wide(text.LinkText), link,
                      SS_NOTIFY);

    AddLabel(window, -1, S(kPanel1.left + 8), S(kPanel1.top + 6), Wide(text.HowToPlay), bold);
    AddLabel(window, -1, S(kPanel1.left + 16), S(kPanel1.top + 22), Wide(text.ScrambleKey), font);
    AddLabel(window, -1, S(kPanel1.left + 16), S(kPanel1.top + 38), Wide(text.ArrowKeys), font);

    HWND button = CreateWindowExW(0, L"BUTTON", Wide(text.StartButton).c_str(),
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, S(8), S(248), S(353),
                                  S(25), window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)),
                                  GetModuleHandleW(nullptr), nullptr);
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetButtonGlyph(button, IDI_CLOSE, dpi);
    CentreOnScreen(window);
}

void GreetingWindow::ShowCardTexts(const std::wstring& sender, const std::wstring& recipient,
                                   const std::wstring& message) {
    SetLabelText(labelSender, SingleLine(sender));
    SetLabelText(labelRecipient, SingleLine(recipient));
    SetWindowTextW(labelMessage, WithWindowsLineBreaks(message).c_str());
    // The message wraps at word boundaries within 300 pixels; what lies below the fourth line is cut off.
    SetWindowPos(labelMessage, nullptr, 0, 0, S(300), S(53), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void GreetingWindow::Show() {
    if (!shown) {
        shown = true;
        ShowWindow(window, SW_SHOW);
        SetFocus(GetDlgItem(window, IDOK));
    }
}

void GreetingWindow::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT all{0, 0, S(TheGreetingWindow().ClientWidth), S(TheGreetingWindow().ClientHeight)};
    DrawEdge(dc, &all, EDGE_RAISED, BF_RECT);
    for (RECT panel : {kPanel2, kPanel4, kPanel1}) {
        RECT scaled{S(panel.left), S(panel.top), S(panel.right), S(panel.bottom)};
        DrawEdge(dc, &scaled, EDGE_ETCHED, BF_RECT);
    }
    if (icon != nullptr)
        DrawIconEx(dc, S(kPanel2.left + 8), S(kPanel2.top + 6), icon, S(32), S(32), 0, nullptr, DI_NORMAL);
    EndPaint(window, &ps);
}

INT_PTR GreetingWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR linked = FALSE;
    if (HandleLinkMessage(window, label6, kLabel6, Wide(TheGreetingWindow().LinkAddress), message, wParam,
                          lParam, linked))
        return linked;
    switch (message) {
    case WM_PAINT:
        Paint();
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
            // "Start the game" and the close box only hide the window; the game starts with F2.
            ShowWindow(window, SW_HIDE);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}
