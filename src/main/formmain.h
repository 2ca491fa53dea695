// The game window: the card's start-up and shut-down, the picture, the board, play and music.
#pragma once

#include "main/cardcontents.h"
#include "game/keybacklog.h"
#include "game/slideplan.h"
#include "puzzle/pictureview.h"
#include "puzzle/tpuzzle.h"

#include <QFont>
#include <QImage>
#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
class TFormProgress;
class TOrgWindow;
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
    // The card's contents, when something reads them ahead; otherwise the window reads cardPath
    // itself once it shows.
    std::function<CardContents()> readCardContents;
};

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMain(PlatformServices services, QWidget* parent = nullptr);
    ~TFormMain() override;

    // The greeting window is created after the game window; the first showing fills and shows it.
    void SetFormProgress(TFormProgress* form) { FormProgress = form; }
    // Or the first showing has it made, once the board is on screen, so the board does not wait for it.
    void SetFormProgressMaker(std::function<TFormProgress*()> make) { makeFormProgress = std::move(make); }

    // Start-up and shut-down.
    void FormCreate();
    void FormShow();
    void EndWithoutBoard(const QString& text, const QString& title);
    // True while the first showing waits for the board to reach the screen before the tune and the greeting.
    bool WaitingForFirstPaint() const { return static_cast<bool>(afterBoardPainted); }
    bool FormCloseQuery();
    void FormClose();
    void Exit1Click();
    void AboutMenuClick();

    // Picture preparation.
    // Without a path the current picture, if any, is laid out again.
    bool PreparePicture(const std::optional<QString>& path);
    bool LoadPicture(const std::optional<QString>& path);
    void ReleasePicture();
    bool ReadPicture(const QString& path);
    // The picture as the file holds it, before the bevels; null when it cannot be read.
    QImage ReadUnbevelledPicture(const QString& path);
    // ThumbnailBitmap, read again for the thumbnail window when the picture has none.
    void MakeThumbnail();
    void FitWindowToPicture();
    bool LayoutBoard();

    // Board rendering and sliding.
    void DrawBoard();
    // Paints the part rect of the board area.
    void FormPaint(QPainter& painter, const QRect& rect);
    void FormResize();
    void SlideTiles(int32_t col, int32_t row, int32_t cellCol, int32_t cellRow);

    // Play control, clock and status bar.
    void ScrambleMenuClick();
    void UnscrambleMenuClick();
    void ShowthumbnailMenuClick();
    void FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y);
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift);
    void TimerTimer();
    void UpdateStatusBar();
    void PuzzleSolved();
    void SetBoardMode(int32_t mode);
    void PauseClock();
    void ResumeClock();

    // Music and sound.
    void StartMusic();
    void MediaPlayerNotify();
    void MusiconMenuClick();
    void SoundonMenuClick();

    bool FirstShow = true;
    bool Idle = true;
    bool SoundOn = true;
    bool MusicOn = true;
    int32_t PictureWidth = 0;
    int32_t PictureHeight = 0;
    int32_t BoardMode = 3;
    std::unique_ptr<TPuzzle> Puzzle;
    uint32_t BackColor = 0x808080;
    uint32_t TileColor1 = 0xC0C0C0;
    uint32_t TileColor2 = 0x808080;
    std::unique_ptr<QFont> NumberFont;
    QColor NumberFontColor = Qt::black;
    std::unique_ptr<QImage> PictureBitmap;    // Format_RGB32, bevelled by Layout; the board paints from it
    std::unique_ptr<QImage> ThumbnailBitmap;  // Format_RGB32, never bevelled; only while the thumbnail shows
    std::optional<QString> LoadedPicture;
    std::string TempDir;
    std::string ClickFile;
    QString PictureFile;
    std::string MusicFile;
    uint32_t StartTick = 0;
    uint32_t StopTick = 0;
    uint32_t LastSecond = 0;

    BoardView* Board = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};
    QTimer* Timer = nullptr;
    std::unique_ptr<::MediaPlayer> MediaPlayer;
    std::unique_ptr<TOrgWindow> OrgWindow;
    TFormProgress* FormProgress = nullptr;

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
    void CreateMenus();
    void CreateStatusBar();
    QImage DrawNumericPicture();
    void SetPlayMenusEnabled(bool enabled);
    void CentreOnDesktop();
    // Centres the window when any of it lies outside the desktop's work area.
    void KeepOnWorkArea();
    void PlaceAgainOnceTheFrameIsKnown();
    void ShowError(const QString& text, const QString& title);
    void ShowExceptionText(const QString& text);
    PictureView PictureViewOf() const;
    const QImage* StoneTexture();
    uint32_t Now();
    void RunAfterBoardPainted();
    void QueueFormShow();

    Dialogs& dialogs;
    WaveSounds& sounds;
    Shell& shell;
    Clock& clock;
    std::string cardPath;
    std::function<void()> afterFirstPaint;
    std::function<CardContents()> readCardContents;
    // The card's JPEG picture as read ahead, taken by the first reading of the picture.
    std::optional<DecodedPicture> pictureDecodedAhead;
    std::function<TFormProgress*()> makeFormProgress;
    // What the first showing left to do once the board has reached the screen.
    std::function<void()> afterBoardPainted;
    std::unique_ptr<QImage> stoneTexture;
    // The stone texture stretched to a cell, kept between paints.
    QImage stretchedStone;
    // Placed while the frame's size was unknown: placed again when the window manager tells it.
    bool placedBeforeFrameKnown = false;
    // Shown but not yet exposed: the card is taken at the first exposure.
    bool showWhenExposed = false;
    // The cells as laid out, kept while a solved board shows the whole picture (every cell given
    // its number), so that the next scramble starts from the laid-out board with its gap and stones.
    struct LaidOutCell {
        int32_t Number;
        bool Visible;
    };
    std::vector<LaidOutCell> laidOutCells;
    KeyBacklog keyBacklog;
    // The line of a slide under way and how far it has moved; the board paints it there.
    struct SlidingLine {
        SlideDirection Direction;
        std::vector<CellPos> Cells;
        int32_t Offset;
    };
    std::optional<SlidingLine> slidingLine;
};
