// The greeting window: who sent the card, to whom, the message, and how to play. A modeless
// dialog kept on top of the game window until "Start the game" hides it.
#pragma once

#include <windows.h>
#include <string>

class GreetingWindow {
public:
    explicit GreetingWindow(HWND owner);
    ~GreetingWindow();
    GreetingWindow(const GreetingWindow&) = delete;
    GreetingWindow& operator=(const GreetingWindow&) = delete;

    // The names keep one line each (a line break shows as a space); the message keeps its lines.
    void ShowCardTexts(const std::wstring& sender, const std::wstring& recipient,
                       const std::wstring& message);
    void Show();
    HWND Handle() const { return window; }
    // The greeting is on screen, on top of every window.
    bool IsUp() const { return window != nullptr && IsWindowVisible(window); }

private:
    static INT_PTR CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Build();
    void Paint();
    // A layout's pixels at this window's scaling.
    int S(int pixels) const;

    HWND window = nullptr;
    HFONT font = nullptr;
    HFONT bold = nullptr;
    HFONT link = nullptr;
    HICON icon = nullptr;
    HWND labelSender = nullptr;
    HWND labelRecipient = nullptr;
    HWND labelMessage = nullptr;
    HWND label6 = nullptr;
    bool shown = false;
    int dpi = 96;
};
