// The game window on Qt: turns the window's events into calls of the game and carries out what the
// game asks of it with widgets, painting and the desktop's devices.
#pragma once

#include "game/cardgame.h"
#include "game/gamefrontend.h"
#include "frontends/qt/framewatch.h"
#include "frontends/qt/playerfiles.h"

#include <QImage>
#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class BoardView;
class Clock;
class Dialogs;
class MediaPlayer;
class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class Shell;
class GreetingWindow;
class ThumbnailWindow;
class WaveSounds;

// Everything the game window needs from the desktop, so tests can answer for a person or a device.
struct PlatformServices {
    Dialogs& dialogs;
    WaveSounds& sounds;
    Shell& shell;
    Clock& clock;
    std::unique_ptr<MediaPlayer> mediaPlayer;
    // The file whose end holds the card: the program itself, or a test card.
    std::string cardPath;
    // Runs once, after the first board has been painted (the tune player warms up there).
    std::function<void()> afterFirstPaint;
    // The card and its picture, when something reads them ahead; otherwise the window reads
    // cardPath itself once it shows.
    std::function<CardAhead()> readCardAhead;
};

class TFormMain : public QMainWindow, private GameFrontEnd {
    Q_OBJECT
public:
    explicit TFormMain(PlatformServices services, QWidget* parent = nullptr);
    ~TFormMain() override;

    // The greeting window is created after the game window; the first showing fills and shows it.
    void SetFormProgress(GreetingWindow* form) { FormProgress = form; }
    // Or the first showing has it made, once the board is on screen, so the board does not wait for it.
    void SetFormProgressMaker(std::function<GreetingWindow*()> make) { makeFormProgress = std::move(make); }

    void FormShow();
    // True while the first showing waits for the board to reach the screen before the tune and the greeting.
    bool WaitingForFirstPaint() const { return static_cast<bool>(afterBoardPainted); }
    // The program is ended from outside: no question, the unpacked files go as at any exit.
    void FormClose();

    // Paints the part rect of the board area; a press on it.
    void FormPaint(QPainter& painter, const QRect& rect);
    void FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y);

    // The game's pictures as the window draws them: views of the game's pixels, no copies.
    QImage PictureImage() const;
    QImage ThumbnailImage() const;

    std::unique_ptr<::MediaPlayer> MediaPlayer;
    std::unique_ptr<CardGame> Game;

    BoardView* Board = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};
    QTimer* Timer = nullptr;
    QTimer* BeatTimer = nullptr;
    std::unique_ptr<ThumbnailWindow> OrgWindow;
    GreetingWindow* FormProgress = nullptr;

    QMenu* Game1 = nullptr;
    QMenu* Options1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* ScrambleMenu = nullptr;
    QAction* UnscrambleMenu = nullptr;
    QAction* Exit1 = nullptr;
    QAction* ShowthumbnailMenu = nullptr;
    QAction* MusiconMenu = nullptr;
    QAction* SoundonMenu = nullptr;
    QAction* AboutMenu = nullptr;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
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

    void CreateMenus();
    void CreateStatusBar();
    QAction* MenuAction(GameCommand item) const;
    void CentreOnDesktop();
    void PlaceAgainOnceTheFrameIsKnown();
    const GamePicture* StoneTexture();
    void RunAfterBoardPainted();
    void QueueFormShow();

    Dialogs& dialogs;
    Shell& shell;
    PlayerFiles files;
    std::function<void()> afterFirstPaint;
    std::function<GreetingWindow*()> makeFormProgress;
    std::optional<GreetingTexts> greetingTexts;
    // What the first showing left to do once the board has reached the screen.
    std::function<void()> afterBoardPainted;
    std::optional<GamePicture> stoneTexture;
    // The stone texture stretched to a cell, kept between paints.
    GamePicture stretchedStone;
    // The thumbnail window's view of the game's thumbnail.
    QImage thumbnailImage;
    // Placed while the frame's size was unknown: placed again when the window manager tells it.
    bool placedBeforeFrameKnown = false;
    FrameWatch frameWatch{this, [this] { PlaceAgainOnceTheFrameIsKnown(); }};
    // Shown but not yet exposed: the card is taken at the first exposure.
    bool showWhenExposed = false;
};
