// What the greeting window and the About box are built from: dialogs without a template's controls,
// laid out in pixels as their layouts give them, in the layouts' "MS Sans Serif" 8 point font.
#pragma once

#include <windows.h>
#include <string>
#include <vector>

// The window's dots per inch: 96 at 100 % scaling. The board keeps one picture pixel to one screen
// pixel; the companions' layouts, their font and the status bar grow with the scaling.
int WindowDpi(HWND window);
inline int Scaled(int pixels, int dpi) {
    return MulDiv(pixels, dpi, 96);
}

// The layout font, 11 pixels high at 96 dpi, optionally bold or underlined; the caller deletes it.
HFONT CreateLayoutFont(int dpi, bool bold = false, bool underline = false);

// A dialog template of the given style with no controls; its size is set in pixels once it exists.
std::vector<WORD> BlankDialogTemplate(DWORD style, DWORD exStyle);

// A label at (x, y), in pixels already scaled, sized to its text: a single '&' underlines the next character,
// "&&" shows one, and a line feed starts a new line.
HWND AddLabel(HWND parent, int id, int x, int y, const std::wstring& text, HFONT font, DWORD extraStyle = 0);
// Sets a label's text and sizes it to it again.
void SetLabelText(HWND label, const std::wstring& text);

// Puts the glyph of the icon resource iconId, at the small icon size for dpi, before a push
// button's text, as the Linux player's buttons carry theirs. Common controls 6 draws both.
void SetButtonGlyph(HWND button, int iconId, int dpi);

// The client area of window becomes width x height pixels (already scaled).
void SetClientSize(HWND window, int width, int height);
// window's outer rectangle centred on the primary screen.
void CentreOnScreen(HWND window);

// Opens an address in the user's browser; a failure is not reported.
void OpenAddress(const std::wstring& address);

// A dialog's link label, id linkId: blue on the dialog's face, a hand over it, and a click that
// opens address (a failed open is not reported). True when message was the link's, with the
// dialog procedure's answer in result.
bool HandleLinkMessage(HWND dialog, HWND link, int linkId, const std::wstring& address, UINT message,
                       WPARAM wParam, LPARAM lParam, INT_PTR& result);

// Line feeds alone become the CR LF pairs that Windows' labels break lines at.
std::wstring WithWindowsLineBreaks(const std::wstring& text);
