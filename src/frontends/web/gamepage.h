// The game window in a page: turns the page's events (pagelibrary.js) into calls of the game and
// carries out what the game asks of it with a canvas, the DOM, timers and Web Audio.
#pragma once

#include "boardframe.h"
#include "game/cardgame.h"
#include "game/gamefrontend.h"
#include "pageclock.h"
#include "pagefiles.h"
#include "pagesounds.h"
#include "pagetuneplayer.h"

#include <memory>
#include <optional>
#include <vector>

class GamePage : private GameFrontEnd {
public:
    GamePage();
    ~GamePage() override;
    GamePage(const GamePage&) = delete;
    GamePage& operator=(const GamePage&) = delete;

    PageFiles& Files() { return files; }
    CardGame& Game() { return *game; }
    // The stone texture, decoded by the browser from the program's own resource.
    void SetStone(std::optional<GamePicture> picture) { stone = std::move(picture); }

    // The window exists, then it is first shown: true when the board is ready to paint.
    bool Start();
    // Paints rect of the board through the game and hands it to the canvas.
    void Paint(const TRect& rect);
    void PaintAll();
    // The whole board, when the game has asked for it since it was last painted whole.
    void PaintIfDue();
    // The window's close, asked by the page or by the game: true when the page may end the game.
    bool Close();

private:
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

    void ShowThumbnailPicture(bool show, const GamePicture* picture);
    void MenuState(GameCommand item);

    PageFiles files;
    PageSounds sounds;
    PageClock clock;
    PageTunePlayer tune;
    std::unique_ptr<CardGame> game;
    BoardFrame frame;
    std::optional<GamePicture> stone;
    // The game asked for the whole board, and the page has not painted it since.
    bool wholeBoardDue = false;
    std::vector<uint8_t> thumbnailPixels;
    // The menu items' states as the game set them, by command.
    bool menuEnabled[7] = {true, true, true, true, true, true, true};
    bool menuChecked[7] = {};
};
