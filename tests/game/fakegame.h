// A game with every device replaced by a recorder: the front end writes down what it is asked,
// answers questions from a queue (at once, or when the test says) and reads pictures of a chosen
// size; beats come when the test gives them; the files live in a map.
#pragma once

#include "game/cardgame.h"
#include "game/clock.h"
#include "game/mediaplayer.h"
#include "game/wavesounds.h"

#include <deque>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

class RecordingFrontEnd : public GameFrontEnd {
public:
    // What happened, one word or phrase per request, in order ("greeting", "thumbnail shown", ...).
    std::vector<std::string> Log;
    std::vector<GameMessage> Messages;
    std::deque<MessageAnswer> Answers; // empty: every question is answered No
    // Boxes are answered as they show; otherwise the box stays up until Answer.
    bool AnswerAtOnce = true;
    bool BoxUp = false;
    CardGame* Game = nullptr;
    std::map<GameCommand, bool> Enabled;
    std::map<GameCommand, bool> Checked;
    std::string Panels[3];
    bool TimerRunning = false;
    // The beats asked for, in milliseconds; a beat is given by calling CardGame::Beat.
    std::vector<uint32_t> Beats;
    int32_t PictureWidth = 120;
    int32_t PictureHeight = 90;
    bool PictureReadable = true;
    int PicturesRead = 0;
    std::vector<TRect> Repaints;
    GreetingTexts Greeting;
    std::vector<const GamePicture*> ThumbnailPictures;

    void InvalidateBoard() override { Log.push_back("invalidate"); }
    void RepaintBoardNow(const TRect& rect) override { Repaints.push_back(rect); }
    void FitWindowToPicture(int32_t width, int32_t height) override {
        Log.push_back("fit " + std::to_string(width) + "x" + std::to_string(height));
    }
    void KeepOnWorkArea() override {}
    RgbColour SystemColour(uint32_t index) override { return ClassicSystemColour(index); }
    void SetBusy(bool) override {}
    void ScreenSize(int32_t& width, int32_t& height) override {
        width = 1366;
        height = 768;
    }
    void SetTimerRunning(bool running) override { TimerRunning = running; }
    void RequestBeat(uint32_t delay) override { Beats.push_back(delay); }
    void SetStatusText(StatusPanel panel, const std::string& text) override {
        Panels[static_cast<int>(panel)] = text;
    }
    void SetMenuEnabled(GameCommand item, bool enabled) override { Enabled[item] = enabled; }
    void SetMenuChecked(GameCommand item, bool checked) override { Checked[item] = checked; }
    void ShowMessage(const GameMessage& message) override {
        if (BoxUp)
            throw std::logic_error("a box was shown over another: " + message.Text);
        Messages.push_back(message);
        Log.push_back("message " + message.Text);
        BoxUp = true;
        if (AnswerAtOnce)
            Answer();
    }
    // Closes the box that is up with the next answer of the queue (No when it is empty; OK for a
    // box without a question).
    void Answer() {
        if (!BoxUp)
            throw std::logic_error("no box is up");
        MessageAnswer answer = MessageAnswer::Ok;
        if (Messages.back().Buttons == MessageButtons::YesNo) {
            answer = Answers.empty() ? MessageAnswer::No : Answers.front();
            if (!Answers.empty())
                Answers.pop_front();
        }
        BoxUp = false;
        Game->MessageAnswered(answer);
    }
    void SetGreetingTexts(const GreetingTexts& texts) override { Greeting = texts; }
    void ShowGreeting() override { Log.push_back("greeting"); }
    void ShowThumbnail(const GamePicture* picture) override {
        ThumbnailPictures.push_back(picture);
        Log.push_back("thumbnail shown");
    }
    void SetThumbnailPicture(const GamePicture* picture) override { ThumbnailPictures.push_back(picture); }
    void HideThumbnail() override { Log.push_back("thumbnail hidden"); }
    void ShowAbout() override { Log.push_back("about"); }
    void CloseWindow() override { Log.push_back("close"); }
    std::optional<GamePicture> ReadPicture(const std::string& path, CardPictureKind kind) override {
        ++PicturesRead;
        Log.push_back(std::string("read ") + (kind == CardPictureKind::Bmp ? "bmp " : "jpeg ") + path);
        if (!PictureReadable)
            return std::nullopt;
        return Picture(PictureWidth, PictureHeight);
    }
    GamePicture DrawNumericPicture(const NumericPicture& picture) override {
        Log.push_back("numbers");
        return Picture(picture.Geometry.Width, picture.Geometry.Height);
    }
    std::vector<uint8_t> ClickSound() override { return {'R', 'I', 'F', 'F'}; }

    static GamePicture Picture(int32_t width, int32_t height) {
        GamePicture picture{width, height, {}};
        picture.Pixels.resize(static_cast<std::size_t>(width) * height * 4);
        for (std::size_t i = 0; i < picture.Pixels.size(); ++i)
            picture.Pixels[i] = static_cast<uint8_t>(i * 7);
        return picture;
    }
};

class MapFiles : public GameFiles {
public:
    CardRead Card;
    bool FolderFails = false;
    std::string FailingWrite; // a path whose writing fails
    std::map<std::string, std::size_t> Written;
    std::set<std::string> Folders;
    std::vector<std::string> Removed;

    CardRead ReadCard() override { return Card; }
    std::string CreatePrivateFolder() override {
        if (FolderFails)
            throw std::runtime_error("The temporary folder could not be created.");
        Folders.insert("/tmp/tilvaro-1/");
        return "/tmp/tilvaro-1/";
    }
    void WriteWholeFile(const std::string& path, const uint8_t*, std::size_t size) override {
        if (path == FailingWrite)
            throw std::runtime_error("Cannot write " + path + ".");
        Written[path] = size;
    }
    void RemoveFile(const std::string& path) override {
        Removed.push_back(path);
        Written.erase(path);
    }
    void RemoveEmptyFolder(const std::string& path) override {
        Removed.push_back(path);
        if (Written.empty())
            Folders.erase(path);
    }
};

class RecordingSounds : public WaveSounds {
public:
    std::vector<std::string> Played;
    void playFile(const std::string& path) override { Played.push_back(path); }
    void playEvent(const std::string& name) override { Played.push_back("event " + name); }
};

class SteppedClock : public Clock {
public:
    uint32_t Tick = 1000;
    uint32_t tickCount() override { return Tick; }
    int64_t secondsSince1970() override { return 1'700'000'000; }
};

// A tune player that plays nothing: it records the commands and ends a tune when told to.
class RecordingMediaPlayer : public MediaPlayer {
public:
    std::vector<std::string> Commands;
    MediaMode State = MediaMode::NotReady;
    bool OpenFails = false;

    void Open() override {
        Commands.push_back("open " + FileName);
        if (OpenFails || FileName.empty())
            throw MediaError("The driver cannot recognize the specified command parameter.");
        State = MediaMode::Stopped;
    }
    void Play() override {
        if (State == MediaMode::NotReady)
            throw MediaError(kNoDeviceOpen);
        Commands.push_back("play");
        State = MediaMode::Playing;
    }
    void Stop() override {
        if (State == MediaMode::NotReady)
            throw MediaError(kNoDeviceOpen);
        Commands.push_back("stop");
        State = MediaMode::Stopped;
        if (OnNotify)
            OnNotify();
    }
    void Close() override {
        if (State != MediaMode::NotReady)
            Commands.push_back("close");
        State = MediaMode::NotReady;
    }
    MediaMode Mode() const override { return State; }
    // The tune reached its end.
    void End() {
        State = MediaMode::Stopped;
        if (OnNotify)
            OnNotify();
    }
};

// A card of the given payloads, read whole unless told otherwise.
inline CardRead Card(uint32_t pictureSize, uint32_t musicSize, bool bmp = false) {
    CardRead card;
    CardTrailer trailer;
    trailer.Sender = "Ann";
    trailer.Recipient = "Bob";
    trailer.Message = "Caf\xE9 & cake";
    trailer.PictureSize = pictureSize;
    trailer.MusicSize = musicSize;
    trailer.PictureIsBmp = bmp ? 1 : 0;
    trailer.BoardMode = 3;
    trailer.BoardCols = 4;
    trailer.BoardRows = 3;
    trailer.BackColor = 0x102030;
    card.trailer = trailer;
    card.picture.bytes.assign(pictureSize, 0xAB);
    card.pictureDecodable = pictureSize != 0;
    card.tune.bytes.assign(musicSize, 0xCD);
    return card;
}

struct FakeGame {
    RecordingFrontEnd frontEnd;
    MapFiles files;
    RecordingSounds sounds;
    SteppedClock clock;
    RecordingMediaPlayer tune;
    CardGame game{GameDevices{frontEnd, files, sounds, clock, &tune}};

    FakeGame() { frontEnd.Game = &game; }
    FakeGame(const FakeGame&) = delete;
    FakeGame& operator=(const FakeGame&) = delete;

    // Gives the beats a slide asks for, the clock keeping their time, until no slide is under way.
    void FinishSlides() {
        for (int guard = 0; game.Sliding() && guard < 10'000; ++guard) {
            clock.Tick += frontEnd.Beats.empty() ? 0 : frontEnd.Beats.back();
            game.Beat();
        }
    }

    // Creation, the first showing and, when the board is ready, the board reaching the screen.
    bool Start(const CardRead& card) {
        files.Card = card;
        game.FormCreate();
        const bool ready = game.FormShow();
        if (ready)
            game.BoardShown();
        return ready;
    }
};
