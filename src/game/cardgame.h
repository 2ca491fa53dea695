// The card player's rules, whatever draws them: start-up and shut-down, the picture and the
// board, slides, play control with its clock and questions, the tune and the sound switches.
// A front end turns its input into calls of the members below and carries out what the game asks
// of it through GameFrontEnd; the game never sees a widget, a handle or a toolkit type. No call
// waits: a slide advances on the front end's beats, a question's answer comes back as a call, so
// a browser's main thread can run the game as well as a desktop's.
#pragma once

#include "game/boardpainting.h"
#include "game/boardpicture.h"
#include "game/gamefiles.h"
#include "game/gamefrontend.h"
#include "game/gamepicture.h"
#include "game/keybacklog.h"
#include "game/slideplan.h"
#include "puzzle/tilecanvas.h"
#include "puzzle/tpuzzle.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Clock;
class MediaPlayer;
class WaveSounds;

enum class ArrowKey { Left, Up, Right, Down };

// What the game is given to run with; the tune player may be absent (no sound at all).
struct GameDevices {
    GameFrontEnd& frontEnd;
    GameFiles& files;
    WaveSounds& sounds;
    Clock& clock;
    MediaPlayer* mediaPlayer = nullptr;
};

// The player's own message, shown when a card carries none.
std::string DefaultGreeting();

class CardGame {
public:
    explicit CardGame(GameDevices devices);
    ~CardGame();
    CardGame(const CardGame&) = delete;
    CardGame& operator=(const CardGame&) = delete;

    // Start-up: the window exists (the private folder, the click, the random seed), then it is
    // first shown (the card read and unpacked, the picture prepared: the board is ready to paint).
    // Once the board has reached the screen, BoardShown starts the tune and shows the greeting.
    // Any failure is reported through the front end; none leaves these members. FormShow is true
    // when the card was unpacked (its picture may still have failed to open): the front end paints
    // the board, then calls BoardShown.
    void FormCreate();
    bool FormShow();
    void BoardShown();
    // Shut-down. True when the window may close now. Otherwise the exit question is asked (once),
    // and a Yes asks the window to close again (GameFrontEnd::CloseWindow), which this then allows.
    bool FormCloseQuery();
    // The tune closed and everything unpacked removed; also when the program is ended from outside.
    void FormClose();

    // Input. The position is in board pixels; pressed is the display's time stamp of a key
    // (0: none), autoRepeat true for a held key's repeats. While a slide is under way or a box is
    // up, input waits in the game's queue and is taken in order once both are over.
    void FormMouseDown(int32_t x, int32_t y);
    void FormKeyDown(ArrowKey key, uint32_t pressed = 0, bool autoRepeat = false);
    // A menu item, or its function key.
    void Command(GameCommand command);
    // The thumbnail window was closed by its own close button.
    void ThumbnailClosed();
    void FocusGained();
    void FocusLost();
    void TimerTimer();
    // The beat GameFrontEnd::RequestBeat asked for.
    void Beat();
    // The box GameFrontEnd::ShowMessage showed was closed with answer.
    void MessageAnswered(MessageAnswer answer);
    // The tune player's notification: its play ended, was stopped or failed.
    void MediaPlayerNotify();
    bool Sliding() const { return slide.has_value(); }

    // Painting: draws every visible cell meeting rect through canvas from the bevelled picture,
    // a sliding line where it has got to; the rest of rect shows the background colour (the gap,
    // hidden cells, pixels that make no whole tile, no picture at all).
    void PaintBoard(GameCanvas& canvas, const TRect& rect);
    // The card's background colour, a system colour resolved by the front end's palette.
    RgbColour BackgroundColour();
    // The colour a card value stands for on this front end.
    RgbColour ColourOf(uint32_t cardValue);

    // The steps above, public for front ends and tests that drive one of them.
    void EndWithoutBoard(const std::string& text, const std::string& title);
    // Without a picture the current one, if any, is laid out again.
    bool PreparePicture(const std::optional<BoardPicture>& picture);
    bool LoadPicture(const std::optional<BoardPicture>& picture);
    void ReleasePicture();
    bool ReadPicture(const BoardPicture& picture);
    std::optional<GamePicture> ReadUnbevelledPicture(const BoardPicture& picture);
    void MakeThumbnail();
    bool LayoutBoard();
    // Starts the slide of the line between the gap and the cell toward the gap; it goes on at the
    // beats that follow.
    void SlideTiles(int32_t col, int32_t row, int32_t cellCol, int32_t cellRow);
    // The menu items' own handlers, which Command calls.
    void ScrambleMenuClick();
    void UnscrambleMenuClick();
    void ShowthumbnailMenuClick();
    void MusiconMenuClick();
    void SoundonMenuClick();
    void Exit1Click();
    void AboutMenuClick();
    void UpdateStatusBar();
    void PuzzleSolved();
    void SetBoardMode(int32_t mode);
    void PauseClock();
    void ResumeClock();
    void StartMusic();
    bool HasTune() const { return !MusicFile.empty(); }

    // What the front ends read: the bevelled picture the board paints from, the unbevelled one
    // while the thumbnail shows, the board, and whether the window's first showing is still to
    // come (the card is read then).
    const GamePicture* Picture() const { return PictureBitmap.get(); }
    const GamePicture* Thumbnail() const { return ThumbnailBitmap.get(); }
    const TPuzzle& Board() const { return Puzzle; }
    bool FirstShowToCome() const { return FirstShow; }

private:
    // Tests look inside through it (tests/game/cardgameprobe.h).
    friend struct CardGameProbe;

    bool FirstShow = true;
    bool Idle = true;
    bool SoundOn = true;
    bool MusicOn = true;
    bool ThumbnailShown = false;
    int32_t BoardMode = 3;
    TPuzzle Puzzle{0, 0};
    uint32_t BackColor = 0x808080;
    uint32_t TileColor1 = 0xC0C0C0;
    uint32_t TileColor2 = 0x808080;
    std::string NumberFontFamily;
    uint32_t NumberFontColor = 0x000000;
    std::unique_ptr<GamePicture> PictureBitmap;   // bevelled by Layout; the board paints from it
    std::unique_ptr<GamePicture> ThumbnailBitmap; // never bevelled; only while the thumbnail shows
    std::optional<BoardPicture> LoadedPicture;
    std::string TempDir;
    std::string ClickFile;
    BoardPicture PictureFile;
    std::string MusicFile;
    uint32_t StartTick = 0;
    uint32_t StopTick = 0;
    uint32_t LastSecond = 0;
    bool TimerRunning = false;

    // One box waiting to be shown, with what its answer does; a step without a box runs in its
    // turn, after the boxes before it have been answered.
    struct PendingBox {
        std::optional<GameMessage> Message;
        std::function<void(MessageAnswer)> Then;
    };
    // Input that came while the game was busy.
    struct PendingInput {
        enum class Kind { Key, Mouse, Command, Close } What = Kind::Key;
        ArrowKey Key = ArrowKey::Left;
        uint32_t Pressed = 0;
        bool AutoRepeat = false;
        int32_t X = 0;
        int32_t Y = 0;
        GameCommand Item = GameCommand::Scramble;
    };
    // A slide under way: the line, where it has got to and when its next frame is due.
    struct Slide {
        SlidePlan Plan;
        int32_t GapCol = 0;
        int32_t GapRow = 0;
        int32_t Step = 0;
        TRect Target;
        TRect LineStart;
        std::vector<int32_t> Offsets;
        std::size_t Frame = 0;
        uint32_t Started = 0;
        // The key that started it, when a key did: the backlog learns how long slides take.
        std::optional<uint32_t> KeyArrived;
    };

    void ShowBox(GameMessage message, std::function<void(MessageAnswer)> then = nullptr);
    void AfterBoxes(std::function<void()> step);
    void PresentNextBox();
    bool Busy() const { return slide.has_value() || !boxes.empty(); }
    void TakePendingInput();
    void HandleKey(ArrowKey key, uint32_t pressed, bool autoRepeat);
    void HandleMouse(int32_t x, int32_t y);
    void HandleCommand(GameCommand command);
    void AskToClose();
    void PaintFrame();
    void FinishSlide();
    void ShowError(const std::string& text, const std::string& title);
    void ShowApplicationError(const std::string& text);
    void SetPlayMenusEnabled(bool enabled);
    void SetTimer(bool running);
    uint32_t Now();
    void ShowTheWholePicture();
    void RestoreLaidOutCells();

    GameFrontEnd& frontEnd;
    GameFiles& files;
    WaveSounds& sounds;
    Clock& clock;
    MediaPlayer* mediaPlayer;
    // The cells as laid out, kept while a solved board shows the whole picture (every cell given
    // its number), so that the next scramble starts from the laid-out board with its gap and stones.
    struct LaidOutCell {
        int32_t Number;
        bool Visible;
    };
    std::vector<LaidOutCell> laidOutCells;
    KeyBacklog keyBacklog;
    std::optional<Slide> slide;
    std::deque<PendingBox> boxes;
    bool boxShown = false;
    std::deque<PendingInput> pendingInput;
    // The board has reached the screen once (BoardShown): from then on a new picture starts the tune.
    bool boardShown = false;
    bool exitAsked = false;
    bool closeConfirmed = false;
    // The exit question is being asked from within FormCloseQuery, which answers for a Yes itself.
    bool askingInCloseQuery = false;
};
