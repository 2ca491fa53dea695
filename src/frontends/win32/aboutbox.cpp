// The About box, laid out in pixels.
#include "aboutbox.h"

#include "dialogparts.h"
#include "game/companionwindows.h"
#include "resource.h"
#include "widetext.h"
#include "windowowner.h"

namespace {

constexpr int kLabel4 = 1004;
constexpr RECT kGroupBox1{8, 0, 8 + 297, 0 + 89};
constexpr RECT kGroupBox2{8, 96, 8 + 297, 96 + 49};

class AboutBox {
public:
    ~AboutBox() {
        for (HFONT f : {font, bold, link})
            if (f != nullptr)
                DeleteObject(f);
        if (icon != nullptr)
            DestroyIcon(icon);
    }

    static INT_PTR CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = AttachedOwner(window, message, lParam, &AboutBox::window, WindowKind::Dialog);
        if (message == WM_INITDIALOG) {
            self->Build();
            SetFocus(GetDlgItem(window, IDOK));
            return FALSE;
        }
        return self != nullptr ? self->OnMessage(message, wParam, lParam) : FALSE;
    }

private:
    int S(int pixels) const { return Scaled(pixels, dpi); }

    void Build() {
        dpi = WindowDpi(window);
        const AboutBoxText& text = TheAboutBox();
        SetWindowTextW(window, Wide(text.Title).c_str());
        SetClientSize(window, S(text.ClientWidth), S(text.ClientHeight));
        font = CreateLayoutFont(dpi);
        bold = CreateLayoutFont(dpi, true);
        link = CreateLayoutFont(dpi, false, true);
        icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_TILVARO),
                                             IMAGE_ICON, S(32), S(32), 0));
        const HINSTANCE instance = GetModuleHandleW(nullptr);

        const int gx = kGroupBox1.left;
        const int gy = kGroupBox1.top;
        AddLabel(window, -1, S(gx + 104), S(gy + 16), Wide(text.Product), bold);
        AddLabel(window, -1, S(gx + 104), S(gy + 32), Wide(text.Version), font);
        AddLabel(window, -1, S(gx + 104), S(gy + 48), Wide(text.Rights), font, SS_NOPREFIX);
        label4 = AddLabel(window, kLabel4, S(gx + 104), S(gy + 64), Wide(text.LinkText), link,
                          SS_NOTIFY | SS_NOPREFIX);

        HWND label5 =
            AddLabel(window, -1, S(kGroupBox2.left + 8), S(kGroupBox2.top + 12), Wide(text.JpegNotice), font);
        SetWindowPos(label5, nullptr, 0, 0, S(229), S(26), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

        for (const RECT& box : {kGroupBox1, kGroupBox2}) {
            HWND group = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, S(box.left),
                                         S(box.top), S(box.right - box.left), S(box.bottom - box.top), window,
                                         nullptr, instance, nullptr);
            SendMessageW(group, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
            // Below the labels, so its frame never paints over them.
            SetWindowPos(group, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        HWND ok = CreateWindowExW(0, L"BUTTON", Wide(text.OkButton).c_str(),
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, S(120), S(152),
                                  S(75), S(25), window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)),
                                  instance, nullptr);
        SendMessageW(ok, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        SetButtonGlyph(ok, IDI_OK, dpi);
        CentreOnScreen(window);
    }

    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
        // The box stays open when its link is clicked.
        INT_PTR linked = FALSE;
        if (HandleLinkMessage(window, label4, kLabel4, Wide(TheAboutBox().LinkAddress), message, wParam,
                              lParam, linked))
            return linked;
        switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            if (icon != nullptr)
                DrawIconEx(dc, S(kGroupBox1.left + 40), S(kGroupBox1.top + 16), icon, S(32), S(32), 0,
                           nullptr, DI_NORMAL);
            EndPaint(window, &ps);
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
            case IDOK:
            case IDCANCEL:
                EndDialog(window, IDOK);
                return TRUE;
            }
            return FALSE;
        }
        return FALSE;
    }

    HWND window = nullptr;
    HWND label4 = nullptr;
    HFONT font = nullptr;
    HFONT bold = nullptr;
    HFONT link = nullptr;
    HICON icon = nullptr;
    int dpi = 96;
};

} // namespace

void ShowAboutBox(HWND owner) {
    AboutBox box;
    const std::vector<WORD> layout =
        BlankDialogTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0);
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(layout.data()),
                            owner, AboutBox::Proc, reinterpret_cast<LPARAM>(&box));
}
