// What the game asks of the Win32 window: menus, status panels, message boxes, the companion windows.
#include "aboutbox.h"
#include "game/companionwindows.h"
#include "gamewindow.h"
#include "greetingwindow.h"
#include "thumbnailwindow.h"
#include "widetext.h"

#include <commctrl.h>

void TFormMain::SetBusy(bool on) {
    busy = on;
    POINT at{};
    GetCursorPos(&at);
    // The cursor changes at once when it is over the window, not only at the next mouse move.
    if (WindowFromPoint(at) == window)
        SetCursor(LoadCursorW(nullptr, on ? IDC_WAIT : IDC_ARROW));
}

void TFormMain::ScreenSize(int32_t& width, int32_t& height) {
    width = GetSystemMetrics(SM_CXSCREEN);
    height = GetSystemMetrics(SM_CYSCREEN);
}

void TFormMain::SetTimerRunning(bool running) {
    if (running)
        SetTimer(window, 1, TheGameWindow().TickMilliseconds, nullptr);
    else
        KillTimer(window, 1);
}

void CALLBACK TFormMain::BeatDue(UINT timer, UINT, DWORD_PTR window, DWORD_PTR, DWORD_PTR) {
    // On the timer's own thread: only a message to the window, which may be gone by now.
    PostMessageW(reinterpret_cast<HWND>(window), kBeat, timer, 0);
}

void TFormMain::RequestBeat(uint32_t delay) {
    // A multimedia timer, on the 1 ms grain the clock asked for: a window timer's grain is 10 ms or
    // more, which would stretch a slide's 3 ms beats. It posts, so the beat comes through the
    // message loop, in a box's loop too.
    if (beatTimer != 0)
        timeKillEvent(beatTimer);
    beatTimer = 0;
    if (delay > 0)
        beatTimer = timeSetEvent(delay, 1, BeatDue, reinterpret_cast<DWORD_PTR>(window),
                                 TIME_ONESHOT | TIME_CALLBACK_FUNCTION);
    if (beatTimer != 0) {
        beatRequest = beatTimer;
        return;
    }
    beatRequest = ++postedBeats;
    PostMessageW(window, kBeat, static_cast<WPARAM>(beatRequest), 0);
}

void TFormMain::SetStatusText(StatusPanel panel, const std::string& text) {
    SendMessageW(statusBar, SB_SETTEXTW, static_cast<WPARAM>(panel),
                 reinterpret_cast<LPARAM>(Wide(text).c_str()));
}

void TFormMain::SetMenuEnabled(GameCommand item, bool enabled) {
    EnableMenuItem(menuBar, kFirstCommand + static_cast<UINT>(item),
                   MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void TFormMain::SetMenuChecked(GameCommand item, bool checked) {
    CheckMenuItem(menuBar, kFirstCommand + static_cast<UINT>(item),
                  MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void TFormMain::ShowMessage(const GameMessage& message) {
    UINT style = message.Buttons == MessageButtons::YesNo ? MB_YESNO : MB_OK;
    switch (message.Icon) {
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
    int answer = IDOK;
    {
        const BoxOwner owner(*this);
        answer = MessageBoxW(owner.Handle(), Wide(message.Text).c_str(), Wide(message.Title).c_str(), style);
    }
    game->MessageAnswered(message.Buttons == MessageButtons::Ok ? MessageAnswer::Ok
                          : answer == IDYES                     ? MessageAnswer::Yes
                                                                : MessageAnswer::No);
}

TFormMain::BoxOwner::BoxOwner(TFormMain& game) : game(game), owner(game.window), active(GetActiveWindow()) {
    if (game.greeting && game.greeting->IsUp()) {
        owner = game.greeting->Handle();
        EnableWindow(game.window, FALSE);
    }
}

TFormMain::BoxOwner::~BoxOwner() {
    if (owner == game.window)
        return;
    EnableWindow(game.window, TRUE);
    // The box hands the activation to its owner, the greeting; the window that had it takes it back.
    if (active != nullptr && IsWindow(active) && IsWindowVisible(active))
        SetActiveWindow(active);
}

void TFormMain::ShowApplicationError(const std::string& text) {
    const GameMessage message = ApplicationErrorMessage(text);
    EnsureVisible();
    const BoxOwner owner(*this);
    MessageBoxW(owner.Handle(), Wide(message.Text).c_str(), Wide(message.Title).c_str(),
                MB_OK | MB_ICONERROR);
}

void TFormMain::SetGreetingTexts(const GreetingTexts& texts) {
    greetingTexts = texts;
    if (greeting)
        greeting->ShowCardTexts(Wide(texts.Sender), Wide(texts.Recipient), Wide(texts.Message));
}

void TFormMain::ShowGreeting() {
    // Made once the board is on screen, so the board does not wait for it.
    if (!greeting) {
        greeting = std::make_unique<GreetingWindow>(window);
        if (greetingTexts)
            greeting->ShowCardTexts(Wide(greetingTexts->Sender), Wide(greetingTexts->Recipient),
                                    Wide(greetingTexts->Message));
    }
    greeting->Show();
}

void TFormMain::ShowThumbnail(const GamePicture* picture) {
    thumbnail = std::make_unique<ThumbnailWindow>(window, kThumbnailClosed);
    thumbnail->SetPicture(picture);
    thumbnail->Show();
    if (TheThumbnailWindow().GameWindowKeepsTheKeys) {
        SetForegroundWindow(window);
        SetFocus(window);
    }
}

void TFormMain::SetThumbnailPicture(const GamePicture* picture) {
    if (thumbnail)
        thumbnail->SetPicture(picture);
}

void TFormMain::HideThumbnail() {
    thumbnail.reset();
}

void TFormMain::ShowAbout() {
    const BoxOwner owner(*this);
    ShowAboutBox(owner.Handle());
}

void TFormMain::CloseWindow() {
    PostMessageW(window, WM_CLOSE, 0, 0);
}
