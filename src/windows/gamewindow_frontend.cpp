// What the game asks of the Win32 window: menus, status panels, message boxes, the companion windows.
#include "aboutbox.h"
#include "gamewindow.h"
#include "greetingwindow.h"
#include "thumbnailwindow.h"
#include "widetext.h"

#include <commctrl.h>

namespace {

UINT MenuId(MenuItem item) {
    switch (item) {
    case MenuItem::Scramble:
        return GameWindow::ScrambleMenu;
    case MenuItem::Unscramble:
        return GameWindow::UnscrambleMenu;
    case MenuItem::ShowThumbnail:
        return GameWindow::ShowthumbnailMenu;
    case MenuItem::MusicOn:
        return GameWindow::MusiconMenu;
    case MenuItem::SoundOn:
        return GameWindow::SoundonMenu;
    }
    return 0;
}

} // namespace

void GameWindow::SetBusy(bool on) {
    busy = on;
    POINT at{};
    GetCursorPos(&at);
    // The cursor changes at once when it is over the window, not only at the next mouse move.
    if (WindowFromPoint(at) == window)
        SetCursor(LoadCursorW(nullptr, on ? IDC_WAIT : IDC_ARROW));
}

void GameWindow::ScreenSize(int32_t& width, int32_t& height) {
    width = GetSystemMetrics(SM_CXSCREEN);
    height = GetSystemMetrics(SM_CYSCREEN);
}

void GameWindow::SetTimerRunning(bool running) {
    if (running)
        SetTimer(window, 1, 250, nullptr);
    else
        KillTimer(window, 1);
}

void GameWindow::SetStatusText(int panel, const std::string& text) {
    if (panel >= 0 && panel < 3)
        SendMessageW(statusBar, SB_SETTEXTW, static_cast<WPARAM>(panel),
                     reinterpret_cast<LPARAM>(Wide(text).c_str()));
}

void GameWindow::SetMenuEnabled(MenuItem item, bool enabled) {
    EnableMenuItem(menuBar, MenuId(item), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void GameWindow::SetMenuChecked(MenuItem item, bool checked) {
    CheckMenuItem(menuBar, MenuId(item), MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

MessageAnswer GameWindow::ShowMessage(const std::string& text, const std::string& title, MessageIcon icon,
                                      MessageButtons buttons) {
    UINT style = buttons == MessageButtons::YesNo ? MB_YESNO : MB_OK;
    switch (icon) {
    case MessageIcon::Error:
        style |= MB_ICONERROR;
        break;
    case MessageIcon::Question:
        style |= MB_ICONQUESTION;
        break;
    case MessageIcon::Information:
        style |= MB_ICONINFORMATION;
        break;
    }
    EnsureVisible();
    const GreetingWindow::BoxAbove above(greeting.get());
    const int answer = MessageBoxW(window, Wide(text).c_str(), Wide(title).c_str(), style);
    if (buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    return answer == IDYES ? MessageAnswer::Yes : MessageAnswer::No;
}

void GameWindow::ShowApplicationError(const std::string& text) {
    std::string shown = text;
    if (!shown.empty() && shown.back() != '.')
        shown += '.';
    EnsureVisible();
    const GreetingWindow::BoxAbove above(greeting.get());
    MessageBoxW(window, Wide(shown).c_str(), L"Tilvaro", MB_OK | MB_ICONERROR);
}

void GameWindow::SetGreetingTexts(const GreetingTexts& texts) {
    greetingTexts = texts;
    if (greeting)
        greeting->ShowCardTexts(Wide(texts.Sender), Wide(texts.Recipient), Wide(texts.Message));
}

void GameWindow::ShowGreeting() {
    // Made once the board is on screen, so the board does not wait for it.
    if (!greeting) {
        greeting = std::make_unique<GreetingWindow>(window);
        if (greetingTexts)
            greeting->ShowCardTexts(Wide(greetingTexts->Sender), Wide(greetingTexts->Recipient),
                                    Wide(greetingTexts->Message));
    }
    greeting->Show();
}

void GameWindow::ShowThumbnail(const GamePicture* picture) {
    thumbnail = std::make_unique<ThumbnailWindow>(window, kThumbnailClosed);
    thumbnail->SetPicture(picture);
    thumbnail->Show();
    // The arrow keys belong to the game, not to the thumbnail.
    SetForegroundWindow(window);
    SetFocus(window);
}

void GameWindow::SetThumbnailPicture(const GamePicture* picture) {
    if (thumbnail)
        thumbnail->SetPicture(picture);
}

void GameWindow::HideThumbnail() {
    thumbnail.reset();
}

void GameWindow::ShowAbout() {
    const GreetingWindow::BoxAbove above(greeting.get());
    ShowAboutBox(window);
}

void GameWindow::CloseWindow() {
    PostMessageW(window, WM_CLOSE, 0, 0);
}
