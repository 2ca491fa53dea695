// Everything the game asks of a front end: the window, its menus and status bar, message boxes,
// the companion windows and the pictures. The game calls these; it never sees a widget or a handle.
// Texts are UTF-8.
#pragma once

#include "card/cardpicturekind.h"
#include "game/cardcolour.h"
#include "game/gamemessages.h"
#include "game/gamepicture.h"
#include "game/gamewindowlayout.h"
#include "game/numericpicture.h"
#include "puzzle/trect.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The greeting window's three texts, as the card holds them (or the player's own message).
struct GreetingTexts {
    std::string Sender;
    std::string Recipient;
    std::string Message;
};

class GameFrontEnd {
public:
    virtual ~GameFrontEnd() = default;

    // The board area: paint all of it soon, or paint rect before returning (a slide's frames), both
    // through CardGame::PaintBoard, which paints every pixel it is asked for.
    virtual void InvalidateBoard() = 0;
    virtual void RepaintBoardNow(const TRect& rect) = 0;
    // The board area takes the picture's size and the window fits round it.
    virtual void FitWindowToPicture(int32_t width, int32_t height) = 0;
    // Centres the window when any of it lies outside the desktop's work area (see placement.h).
    virtual void KeepOnWorkArea() = 0;
    // The busy cursor, while a picture is read and laid out.
    virtual void SetBusy(bool busy) = 0;
    // The platform's colour for a system colour index (0 to 30) that a card's colour may name.
    virtual RgbColour SystemColour(uint32_t index) = 0;
    // The size of the primary screen, which a numbered board is sized for.
    virtual void ScreenSize(int32_t& width, int32_t& height) = 0;

    // The game's repeating timer, every TheGameWindow().TickMilliseconds, which calls
    // CardGame::TimerTimer.
    virtual void SetTimerRunning(bool running) = 0;
    // Calls CardGame::Beat once, delay milliseconds from now (0: as soon as it can); a request not
    // yet run is replaced. A slide's frames follow this beat.
    virtual void RequestBeat(uint32_t delay) = 0;
    virtual void SetStatusText(StatusPanel panel, const std::string& text) = 0;
    virtual void SetMenuEnabled(GameCommand item, bool enabled) = 0;
    virtual void SetMenuChecked(GameCommand item, bool checked) = 0;

    // A box over the game window that keeps the window from input while it is up. Once the person
    // has closed it the front end calls CardGame::MessageAnswered with the answer (Ok for a box
    // with OK alone), before this returns or any time later. The game shows one box at a time.
    virtual void ShowMessage(const GameMessage& message) = 0;

    // The greeting window: its texts are known as soon as the card is read; it shows once the
    // board is on screen.
    virtual void SetGreetingTexts(const GreetingTexts& texts) = 0;
    virtual void ShowGreeting() = 0;
    // The thumbnail window: shown over picture (null: nothing to show), given another picture
    // (null: the old one is about to go), or closed. The game window keeps the keyboard.
    virtual void ShowThumbnail(const GamePicture* picture) = 0;
    virtual void SetThumbnailPicture(const GamePicture* picture) = 0;
    virtual void HideThumbnail() = 0;
    virtual void ShowAbout() = 0;
    // Asks the window to close, which then asks the game (CardGame::FormCloseQuery). Called from
    // within the game's own calls, so the close is best carried out once they have returned.
    virtual void CloseWindow() = 0;

    // The picture file as it is, before the bevels, in the game's 32-bit layout, read as the kind the
    // card named (Jpeg or Bmp) whatever the file's name; nullopt when it cannot be read.
    virtual std::optional<GamePicture> ReadPicture(const std::string& path, CardPictureKind kind) = 0;
    // Draws the numbered squares of a card without a picture (see NumericSquares).
    virtual GamePicture DrawNumericPicture(const NumericPicture& picture) = 0;
    // The click's wave file, from the program's own resources.
    virtual std::vector<uint8_t> ClickSound() = 0;
};
