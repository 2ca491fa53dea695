// The game window on Win32: turns the window's messages into calls of the game and carries out what
// the game asks of it with windows, GDI, message boxes and the system's devices.
#pragma once

#include "game/cardgame.h"
#include "game/gamefrontend.h"
#include "game/gamepicture.h"
#include "mcimediaplayer.h"
#include "playsoundsounds.h"
#include "winclock.h"
#include "winfiles.h"

#include <windows.h>
#include <memory>
#include <optional>
#include <string>

class GreetingWindow;
class ThumbnailWindow;

class TFormMain : private GameFrontEnd {
public:
    // A menu item's command number: this plus the game's command.
    static constexpr int kFirstCommand = 101;

    // ahead: the program's own card, being read on another thread.
    TFormMain(HINSTANCE instance, std::future<CardAhead> ahead);
    ~TFormMain() override;
    TFormMain(const TFormMain&) = delete;
    TFormMain& operator=(const TFormMain&) = delete;

    static void Register(HINSTANCE instance);

    // Reads the card and shows the window with its board, or before a message when the card fails.
    void Show(int showCommand);
    HWND Handle() const { return window; }
    // The greeting, while it exists, so the message loop can give it its dialog keys.
    HWND Greeting() const;
    // F2 and F3, for the game window alone. True when msg was taken as a command.
    bool TranslateAccelerators(MSG& msg);

private:
    // The thumbnail's close box, told to the game window once the close has been handled.
    static constexpr UINT kThumbnailClosed = WM_APP + 2;
    // The beat the game asked for; wParam tells which request it answers.
    static constexpr UINT kBeat = WM_APP + 3;

    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCommand(int id);
    void OnKeyDown(WPARAM key, LPARAM flags);
    void OnKeyUp(WPARAM key);
    void FirstShow();
    // The window on screen, if it is not yet: before any message box, so a box never stands alone.
    void EnsureVisible();
    void CreateMenus();
    void CreateStatusBar();
    void LayOutStatusBar();
    // The status bar's height and panels follow the window's scaling; the board never does.
    void ScaleStatusBar();
    RECT BoardArea() const;
    void PaintBoard(HDC dc, const RECT& rect);
    void Paint();
    void CentreOnWorkArea();
    const GamePicture& StoneTexture();
    // The owner of a box the game opens: the greeting while it is up, since a box opened under
    // the game window would lie beneath it, and owned windows stay above their owner. The game
    // window is kept from input meanwhile, as a box's own owner is, and has the keys back after.
    class BoxOwner {
    public:
        explicit BoxOwner(TFormMain& game);
        ~BoxOwner();
        BoxOwner(const BoxOwner&) = delete;
        BoxOwner& operator=(const BoxOwner&) = delete;
        HWND Handle() const { return owner; }

    private:
        TFormMain& game;
        HWND owner;
        HWND active;
    };
    // The application's own error display, for what escapes the game's rules.
    void ShowApplicationError(const std::string& text);
    static void CALLBACK BeatDue(UINT timer, UINT, DWORD_PTR window, DWORD_PTR, DWORD_PTR);

    // What the game asks of the window.
    void InvalidateBoard() override;
    void RepaintBoardNow(const TRect& rect) override;
    void FitWindowToPicture(int32_t width, int32_t height) override;
    void KeepOnWorkArea() override;
    void SetBusy(bool busy) override;
    RgbColour SystemColour(uint32_t index) override;
    void ScreenSize(int32_t& width, int32_t& height) override;
    void SetTimerRunning(bool running) override;
    void RequestBeat(uint32_t delay) override;
    void SetStatusText(StatusPanel panel, const std::string& text) override;
    void SetMenuEnabled(GameCommand item, bool enabled) override;
    void SetMenuChecked(GameCommand item, bool checked) override;
    void ShowMessage(const GameMessage& message) override;
    void SetGreetingTexts(const GreetingTexts& texts) override;
    void ShowGreeting() override;
    void ShowThumbnail(const GamePicture* picture) override;
    void SetThumbnailPicture(const GamePicture* picture) override;
    void HideThumbnail() override;
    void ShowAbout() override;
    void CloseWindow() override;
    std::optional<GamePicture> ReadPicture(const std::string& path, CardPictureKind kind) override;
    GamePicture DrawNumericPicture(const NumericPicture& picture) override;
    std::vector<uint8_t> ClickSound() override;

    HINSTANCE instance;
    HWND window = nullptr;
    HWND statusBar = nullptr;
    HMENU menuBar = nullptr;
    HACCEL accelerators = nullptr;
    bool busy = false;
    // Which arrow keys are down as this window has seen their presses and releases.
    bool arrowHeld[4] = {false, false, false, false};
    int showCommand = SW_SHOWNORMAL;
    int statusHeight = 0;
    // The multimedia timer of the beat asked for last, and that request's number: the timer's own
    // number, or one above any timer's for a beat posted at once.
    UINT beatTimer = 0;
    uint64_t beatRequest = 0;
    uint64_t postedBeats = uint64_t{1} << 32;

    WinFiles files;
    PlaySoundSounds sounds;
    WinClock clock;
    MciMediaPlayer mediaPlayer;
    std::unique_ptr<CardGame> game;
    std::unique_ptr<GreetingWindow> greeting;
    std::optional<GreetingTexts> greetingTexts;
    std::unique_ptr<ThumbnailWindow> thumbnail;
    std::optional<GamePicture> stone;
    GamePicture stretchedStone;
};
