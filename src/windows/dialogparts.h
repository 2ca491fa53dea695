// What the greeting window and the About box are built from: dialogs without a template's controls,
// laid out in pixels as their layouts give them, in the layouts' "MS Sans Serif" 8 point font.
#pragma once

#include <string>
#include <vector>
#include <windows.h>

// The layout font, -11 pixels high, optionally bold or underlined; the caller deletes it.
HFONT CreateLayoutFont(bool bold = false, bool underline = false);

// A dialog template of the given style with no controls; its size is set in pixels once it exists.
std::vector<WORD> BlankDialogTemplate(DWORD style, DWORD exStyle);

// A label at (x, y) sized to its text: a single '&' underlines the next character, "&&" shows one,
// and a line feed starts a new line.
HWND AddLabel(HWND parent, int id, int x, int y, const std::wstring& text, HFONT font, DWORD extraStyle = 0);
// Sets a label's text and sizes it to it again.
void SetLabelText(HWND label, const std::wstring& text);

// The client area of window becomes width x height pixels.
void SetClientSize(HWND window, int width, int height);
// window's outer rectangle centred on the primary screen.
void CentreOnScreen(HWND window);

// Opens an address in the user's browser; a failure is not reported.
void OpenAddress(const std::wstring& address);

// Line feeds alone become the CR LF pairs that Windows' labels break lines at.
std::wstring WithWindowsLineBreaks(const std::wstring& text);
