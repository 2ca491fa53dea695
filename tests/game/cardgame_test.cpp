// The card game's rules against a front end that records what it is asked: start-up and what each
// damaged card leaves undone, shut-down, the questions, the clock, the solve, the tune, the thumbnail.
#include "fakegame.h"
#include "game/cardgameprobe.h"
#include "game/elapsedtime.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The boxes shown, in order.
std::vector<std::string> Shown(const RecordingFrontEnd& frontEnd) {
    std::vector<std::string> shown;
    for (const std::string& entry : frontEnd.Log)
        if (entry.rfind("message ", 0) == 0)
            shown.push_back(entry);
    return shown;
}

bool Logged(const RecordingFrontEnd& frontEnd, const std::string& entry) {
    return std::find(frontEnd.Log.begin(), frontEnd.Log.end(), entry) != frontEnd.Log.end();
}

CardRead Unreadable() {
    return CardRead{};
}

CardRead WithPictureError() {
    CardRead card = Card(5000, 300);
    card.picture = PayloadRead{true, false, false, {}};
    return card;
}

CardRead WithPictureBeyondItsBound() {
    CardRead card = Card(5000, 300);
    card.picture = PayloadRead{false, true, false, {}};
    return card;
}

CardRead WithTuneBeyondItsBound() {
    CardRead card = Card(5000, 300);
    card.tune = PayloadRead{false, true, false, {}};
    return card;
}

CardRead WithTuneError() {
    CardRead card = Card(5000, 300);
    card.tune = PayloadRead{true, false, false, {}};
    return card;
}

// The trailer declares more than the file holds before it: the bytes there are read, and no more.
CardRead WithPictureCutShort() {
    CardRead card = Card(5000, 300);
    card.picture.cutShort = true;
    card.picture.bytes.resize(1200);
    card.pictureDecodable = false;
    card.tune = PayloadRead{};
    return card;
}

CardRead WithTuneCutShort() {
    CardRead card = Card(5000, 300);
    card.tune.cutShort = true;
    card.tune.bytes.resize(40);
    return card;
}

// Whole, but its header names a picture beyond the player's bounds, or none of its kind.
CardRead WithPictureRefusedByItsHeader() {
    CardRead card = Card(5000, 300);
    card.pictureDecodable = false;
    return card;
}

} // namespace

TEST(CardGameStartUp, EachCardEndsWithItsMessageAndTheBoardItCanShow) {
    struct Case {
        const char* name;
        CardRead card;
        bool folderFails;
        std::string failingWrite;
        bool pictureReadable;
        std::vector<std::string> shown;
        bool greeted;                 // the start-up went through to the greeting
        bool board;                   // a picture to play with
        std::optional<bool> playable; // Scramble and Unscramble enabled, where it is decided
    };
    const std::string jpeg = "/tmp/tilvaro-1/tilvaro.jpg";
    const std::vector<Case> cases = {
        {"a picture and a tune", Card(5000, 300), false, "", true, {}, true, true, true},
        {"a BMP picture", Card(5000, 0, true), false, "", true, {}, true, true, true},
        {"numbers, no tune", Card(0, 0), false, "", true, {}, true, true, true},
        {"no card at all",
         Unreadable(),
         false,
         "",
         true,
         {"message Cannot read the image. Please contact your vendor."},
         false,
         false,
         false},
        {"a picture the file cannot give",
         WithPictureError(),
         false,
         "",
         true,
         {"message Cannot read the image because the exe file could be corrupted."},
         false,
         false,
         false},
        {"a tune the file cannot give",
         WithTuneError(),
         false,
         "",
         true,
         {"message Cannot read the image because the midi file could be corrupted."},
         false,
         false,
         false},
        {"a picture beyond its bound, all of it in the file",
         WithPictureBeyondItsBound(),
         false,
         "",
         true,
         {"message Cannot read the image because the exe file could be corrupted."},
         false,
         false,
         false},
        {"a tune beyond its bound, all of it in the file",
         WithTuneBeyondItsBound(),
         false,
         "",
         true,
         {"message Cannot read the image because the midi file could be corrupted."},
         false,
         false,
         false},
        // The greeting still comes, over an empty board.
        {"a picture no decoder reads",
         Card(5000, 0),
         false,
         "",
         false,
         {"message Unable to open " + jpeg + "."},
         true,
         false,
         false},
        // Damaged as any picture that does not open, never as a payload.
        {"a picture declared past the start of the file",
         WithPictureCutShort(),
         false,
         "",
         true,
         {"message Unable to open " + jpeg + "."},
         true,
         false,
         false},
        {"a picture whose header the player refuses",
         WithPictureRefusedByItsHeader(),
         false,
         "",
         true,
         {"message Unable to open " + jpeg + "."},
         true,
         false,
         false},
        {"a tune declared past the start of the file",
         WithTuneCutShort(),
         false,
         "",
         true,
         {},
         true,
         true,
         true},
        {"no private folder",
         Card(5000, 0),
         true,
         "",
         true,
         {"message The temporary folder could not be created.",
          "message The temporary folder could not be created."},
         false,
         false,
         std::nullopt},
        // Numbers need no folder; the click is lost, the game is not.
        {"numbers without a private folder",
         Card(0, 0),
         true,
         "",
         true,
         {"message The temporary folder could not be created."},
         true,
         true,
         true},
        {"a full disk",
         Card(5000, 0),
         false,
         jpeg,
         true,
         {"message Cannot write " + jpeg + "."},
         false,
         false,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGame fake;
        fake.files.FolderFails = c.folderFails;
        fake.files.FailingWrite = c.failingWrite;
        fake.frontEnd.PictureReadable = c.pictureReadable;
        EXPECT_EQ(fake.Start(c.card), c.greeted);
        EXPECT_EQ(Shown(fake.frontEnd), c.shown);
        EXPECT_EQ(fake.game.Picture() != nullptr, c.board);
        EXPECT_EQ(Logged(fake.frontEnd, "greeting"), c.greeted);
        const auto enabled = [&](GameCommand item) {
            const auto found = fake.frontEnd.Enabled.find(item);
            return found == fake.frontEnd.Enabled.end() || found->second;
        };
        if (c.playable) {
            EXPECT_EQ(enabled(GameCommand::Scramble), *c.playable);
            EXPECT_EQ(enabled(GameCommand::Unscramble), *c.playable);
        }
        // Whatever happened, closing leaves nothing behind.
        fake.game.FormClose();
        EXPECT_TRUE(fake.files.Written.empty());
        EXPECT_TRUE(fake.files.Folders.empty());
    }
}

// A picture the card read found damaged is written out as the card holds it, and reported as one that
// does not open, without a decoder ever seeing it, however often it is tried.
TEST(CardGameStartUp, ADamagedPictureIsWrittenOutAndNeverDecoded) {
    for (const CardRead& card : {WithPictureCutShort(), WithPictureRefusedByItsHeader()}) {
        FakeGame fake;
        fake.Start(card);
        EXPECT_EQ(fake.files.Written.at("/tmp/tilvaro-1/tilvaro.jpg"), card.picture.bytes.size());
        EXPECT_FALSE(fake.game.PreparePicture(CardGameProbe{fake.game}.PictureFile()));
        EXPECT_EQ(fake.frontEnd.PicturesRead, 0);
        EXPECT_EQ(CardGameProbe{fake.game}.PictureFile().Kind, CardPictureKind::Jpeg);
        EXPECT_FALSE(CardGameProbe{fake.game}.LoadedPicture().has_value());
    }
}

TEST(CardGameStartUp, ThePicturesTuneAndGreetingComeFromTheCard) {
    FakeGame fake;
    ASSERT_TRUE(fake.Start(Card(5000, 300)));
    EXPECT_EQ(fake.files.Written, (std::map<std::string, std::size_t>{{"/tmp/tilvaro-1/click.wav", 4},
                                                                      {"/tmp/tilvaro-1/tilvaro.jpg", 5000},
                                                                      {"/tmp/tilvaro-1/tilvaro.mid", 300}}));
    EXPECT_TRUE(Logged(fake.frontEnd, "fit 120x90"));
    EXPECT_EQ(fake.frontEnd.Log.back(), "greeting");
    EXPECT_EQ(fake.frontEnd.Greeting.Sender, "Ann");
    EXPECT_EQ(fake.frontEnd.Greeting.Message, "Caf\xC3\xA9 & cake"); // the card's bytes are Windows-1252
    EXPECT_EQ(fake.tune.State, MediaMode::Playing);
    EXPECT_EQ(fake.frontEnd.Checked[GameCommand::MusicOn], true);
    EXPECT_EQ(fake.frontEnd.Panels[1], "3 x 4 (12 pieces)");
    EXPECT_EQ(fake.frontEnd.Panels[0], "Elapsed time: 00:00:00");

    // Without a message the player speaks for itself; without a tune Music cannot be switched on.
    FakeGame plain;
    CardRead card = Card(0, 0);
    card.trailer->Message.clear();
    ASSERT_TRUE(plain.Start(card));
    EXPECT_EQ(plain.frontEnd.Greeting.Message, DefaultGreeting());
    EXPECT_TRUE(Logged(plain.frontEnd, "numbers"));
    EXPECT_FALSE(plain.frontEnd.Enabled[GameCommand::MusicOn]);
    EXPECT_NE(plain.tune.State, MediaMode::Playing);
}

TEST(CardGameShutDown, TheExitQuestionDecidesAndEverythingUnpackedGoes) {
    for (const MessageAnswer answer : {MessageAnswer::Yes, MessageAnswer::No}) {
        FakeGame fake;
        ASSERT_TRUE(fake.Start(Card(5000, 300)));
        fake.frontEnd.Answers = {answer};
        EXPECT_EQ(fake.game.FormCloseQuery(), answer == MessageAnswer::Yes);
        EXPECT_EQ(fake.frontEnd.Messages.back().Text, "Do you really want to exit this program?");
        EXPECT_EQ(fake.frontEnd.Messages.back().Buttons, MessageButtons::YesNo);
    }
    FakeGame fake;
    ASSERT_TRUE(fake.Start(Card(5000, 300)));
    fake.game.FormClose();
    EXPECT_EQ(fake.tune.Commands.back(), "close");
    EXPECT_TRUE(fake.files.Written.empty());
    EXPECT_TRUE(fake.files.Folders.empty());
    // The menu's Exit asks the window to close, which asks the question.
    fake.game.Exit1Click();
    EXPECT_EQ(fake.frontEnd.Log.back(), "close");
}

TEST(CardGamePlay, AClickOnAnUnscrambledBoardAsksBeforeScrambling) {
    FakeGame fake;
    ASSERT_TRUE(fake.Start(Card(5000, 0)));
    fake.game.FormMouseDown(10, 10);
    EXPECT_EQ(fake.frontEnd.Messages.back().Text, "Do you want to scramble the puzzle?");
    EXPECT_TRUE(CardGameProbe{fake.game}.Idle());
    EXPECT_FALSE(fake.frontEnd.TimerRunning);

    fake.frontEnd.Answers = {MessageAnswer::Yes};
    fake.game.FormMouseDown(10, 10);
    EXPECT_FALSE(CardGameProbe{fake.game}.Idle());
    EXPECT_FALSE(fake.game.Board().IsSolved());
    EXPECT_TRUE(fake.frontEnd.TimerRunning);
    // Playing, a click slides instead of asking.
    const std::size_t asked = fake.frontEnd.Messages.size();
    fake.game.FormMouseDown(10, 10);
    EXPECT_EQ(fake.frontEnd.Messages.size(), asked);
}

TEST(CardGamePlay, TheClockCountsOnlyWhileTheWindowHasTheFocusAndSurvivesTheTickWrapping) {
    for (const uint32_t start : {1000u, 0xFFFFF000u}) {
        SCOPED_TRACE(start);
        FakeGame fake;
        ASSERT_TRUE(fake.Start(Card(5000, 0)));
        fake.clock.Tick = start;
        fake.game.ScrambleMenuClick();
        fake.clock.Tick += 5000;
        fake.game.TimerTimer();
        EXPECT_EQ(fake.frontEnd.Panels[0], "Elapsed time: 00:00:05");
        fake.game.FocusLost();
        EXPECT_FALSE(fake.frontEnd.TimerRunning);
        fake.clock.Tick += 100'000;
        fake.game.FocusGained();
        EXPECT_TRUE(fake.frontEnd.TimerRunning);
        fake.clock.Tick += 62'000;
        fake.game.TimerTimer();
        EXPECT_EQ(fake.frontEnd.Panels[0], "Elapsed time: 00:01:07");
    }
}

TEST(CardGamePlay, TheLastSlideCongratulatesAndTheSoundSwitchDecidesWhatIsHeardAndShown) {
    for (const bool soundOn : {true, false}) {
        SCOPED_TRACE(soundOn);
        FakeGame fake;
        CardRead card = Card(5000, 0);
        card.trailer->BoardMode = 1; // no stones: the gap at the bottom right
        ASSERT_TRUE(fake.Start(card));
        if (!soundOn)
            fake.game.SoundonMenuClick();
        EXPECT_EQ(fake.frontEnd.Checked[GameCommand::SoundOn], soundOn);
        // Two slides from solved: one away, one back.
        CardGameProbe{fake.game}.Idle() = false;
        CardGameProbe{fake.game}.StartTick() = fake.clock.Tick;
        fake.clock.Tick += 75'000;
        fake.game.FormKeyDown(ArrowKey::Right);
        fake.FinishSlides();
        ASSERT_FALSE(fake.game.Board().IsSolved());
        EXPECT_FALSE(fake.frontEnd.Repaints.empty());
        fake.game.FormKeyDown(ArrowKey::Left);
        fake.FinishSlides();
        ASSERT_TRUE(fake.game.Board().IsSolved());

        EXPECT_TRUE(CardGameProbe{fake.game}.Idle());
        EXPECT_FALSE(fake.frontEnd.TimerRunning);
        EXPECT_EQ(fake.frontEnd.Messages.back().Text, CongratulationText(75));
        EXPECT_EQ(fake.frontEnd.Messages.back().Title, "Zentrafo");
        const std::vector<std::string> heard =
            soundOn ? std::vector<std::string>{"/tmp/tilvaro-1/click.wav", "event SystemStart"}
                    : std::vector<std::string>{};
        EXPECT_EQ(fake.sounds.Played, heard);
        // With sound the gap fills: the whole picture shows, and the next scramble brings the gap back.
        const TTombol& home = fake.game.Board().Tile(fake.game.Board().GapCol(), fake.game.Board().GapRow());
        EXPECT_EQ(home.Visible, soundOn);
        fake.game.ScrambleMenuClick();
        EXPECT_FALSE(fake.game.Board().Tile(fake.game.Board().GapCol(), fake.game.Board().GapRow()).Visible);
    }
}

TEST(CardGameMusic, TheTuneLoopsUntilSwitchedOffAndAFailingDeviceStaysQuiet) {
    FakeGame fake;
    ASSERT_TRUE(fake.Start(Card(5000, 300)));
    fake.tune.Commands.clear();
    fake.tune.End();
    EXPECT_EQ(fake.tune.Commands, (std::vector<std::string>{"open /tmp/tilvaro-1/tilvaro.mid", "play"}));

    fake.tune.Commands.clear();
    fake.game.MusiconMenuClick();
    EXPECT_FALSE(fake.frontEnd.Checked[GameCommand::MusicOn]);
    // The stop's own notification does not start it again.
    EXPECT_EQ(fake.tune.Commands, std::vector<std::string>{"stop"});
    fake.game.MusiconMenuClick();
    EXPECT_EQ(fake.tune.State, MediaMode::Playing);

    // A tune no device opens is not heard and not reported; switching it off then has no device
    // to stop, which the player reports.
    FakeGame quiet;
    quiet.tune.OpenFails = true;
    ASSERT_TRUE(quiet.Start(Card(5000, 300)));
    EXPECT_TRUE(Shown(quiet.frontEnd).empty());
    quiet.game.MusiconMenuClick();
    ASSERT_EQ(Shown(quiet.frontEnd), std::vector<std::string>{"message " + std::string(kNoDeviceOpen) + "."});
    EXPECT_EQ(quiet.frontEnd.Messages.back().Title, "Tilvaro");
    EXPECT_EQ(quiet.frontEnd.Messages.back().Icon, MessageIcon::Error);
}

TEST(CardGameThumbnail, ShowsThePictureWithoutBevelsAndLetsItGoWhenHidden) {
    FakeGame fake;
    ASSERT_TRUE(fake.Start(Card(5000, 0)));
    const int readAtStart = fake.frontEnd.PicturesRead;
    fake.game.ShowthumbnailMenuClick();
    EXPECT_EQ(fake.frontEnd.PicturesRead, readAtStart + 1);
    ASSERT_NE(fake.frontEnd.ThumbnailPictures.back(), nullptr);
    EXPECT_EQ(fake.frontEnd.ThumbnailPictures.back()->Pixels, RecordingFrontEnd::Picture(120, 90).Pixels);
    EXPECT_TRUE(fake.frontEnd.Checked[GameCommand::ShowThumbnail]);

    // Unscrambling reads the picture again; the thumbnail is never left with the old one.
    fake.game.UnscrambleMenuClick();
    ASSERT_GE(fake.frontEnd.ThumbnailPictures.size(), 3u);
    EXPECT_EQ(fake.frontEnd.ThumbnailPictures[fake.frontEnd.ThumbnailPictures.size() - 2], nullptr);
    EXPECT_EQ(fake.frontEnd.ThumbnailPictures.back(), fake.game.Thumbnail());

    // Its own close button is the menu's switch.
    fake.game.ThumbnailClosed();
    EXPECT_EQ(fake.frontEnd.Log.back(), "thumbnail hidden");
    EXPECT_FALSE(fake.frontEnd.Checked[GameCommand::ShowThumbnail]);
    EXPECT_EQ(fake.game.Thumbnail(), nullptr);
}

TEST(CardGameTime, ASlideAdvancesOnBeatsAndInputMeanwhileWaitsItsTurn) {
    FakeGame fake;
    CardRead card = Card(5000, 0);
    card.trailer->BoardMode = 1; // the gap at the bottom right
    ASSERT_TRUE(fake.Start(card));
    CardGameProbe{fake.game}.Idle() = false;
    const int32_t gapCol = fake.game.Board().GapCol();
    fake.frontEnd.Repaints.clear();

    // The first frame is painted at once, then nothing moves until the beats come.
    fake.game.FormKeyDown(ArrowKey::Right);
    ASSERT_TRUE(fake.game.Sliding());
    EXPECT_EQ(fake.frontEnd.Repaints.size(), 1u);
    EXPECT_EQ(fake.frontEnd.Beats, std::vector<uint32_t>{3});
    // A key, a click and a command that come meanwhile are kept, not taken.
    fake.game.FormKeyDown(ArrowKey::Left);
    fake.game.FormMouseDown(0, 0);
    fake.game.Command(GameCommand::About);
    EXPECT_FALSE(Logged(fake.frontEnd, "about"));
    for (int frame = 1; frame < 15; ++frame) {
        fake.clock.Tick += 3;
        fake.game.Beat();
    }
    EXPECT_EQ(fake.frontEnd.Repaints.size(), 15u);
    EXPECT_EQ(fake.game.Board().GapCol(), gapCol);
    EXPECT_TRUE(fake.sounds.Played.empty());
    // The beat after the last frame lays the tiles down with the click, and the kept key slides next.
    fake.clock.Tick += 3;
    fake.game.Beat();
    EXPECT_EQ(fake.game.Board().GapCol(), gapCol - 1);
    EXPECT_EQ(fake.sounds.Played, std::vector<std::string>{"/tmp/tilvaro-1/click.wav"});
    EXPECT_TRUE(fake.game.Sliding());
    fake.FinishSlides();
    EXPECT_EQ(fake.game.Board().GapCol(), gapCol);
    // The solve's box came first, then the kept click on the solved board asked to scramble, then
    // the About box came.
    EXPECT_EQ(Shown(fake.frontEnd),
              (std::vector<std::string>{"message " + CongratulationText(0),
                                        "message Do you want to scramble the puzzle?"}));
    EXPECT_EQ(fake.frontEnd.Log.back(), "about");
    // A stray beat after the slide does nothing.
    fake.game.Beat();
    EXPECT_EQ(fake.game.Board().GapCol(), gapCol);
}

TEST(CardGameTime, FramesKeepTheirPaceWhenAPaintRunsLate) {
    FakeGame fake;
    CardRead card = Card(5000, 0);
    card.trailer->BoardMode = 1;
    ASSERT_TRUE(fake.Start(card));
    CardGameProbe{fake.game}.Idle() = false;
    fake.game.FormKeyDown(ArrowKey::Right);
    // The first beat came on time, the second 7 ms late: the frames due meanwhile follow at once,
    // then the beat keeps the slide's own pace again.
    fake.clock.Tick += 3;
    fake.game.Beat();
    fake.clock.Tick += 10;
    fake.game.Beat();
    fake.game.Beat();
    fake.game.Beat();
    EXPECT_EQ(fake.frontEnd.Beats, (std::vector<uint32_t>{3, 3, 0, 0, 2}));
}

TEST(CardGameQuestions, AnAnswerComesBackAsACallAndNothingWaitsMeanwhile) {
    FakeGame fake;
    fake.frontEnd.AnswerAtOnce = false;
    ASSERT_TRUE(fake.Start(Card(5000, 0)));
    ASSERT_FALSE(fake.frontEnd.BoxUp);

    // A click on the unscrambled board asks; clicks and keys meanwhile wait behind the question.
    fake.game.FormMouseDown(10, 10);
    ASSERT_TRUE(fake.frontEnd.BoxUp);
    fake.game.FormMouseDown(10, 10);
    fake.game.FormKeyDown(ArrowKey::Left);
    EXPECT_EQ(fake.frontEnd.Messages.size(), 1u);
    EXPECT_TRUE(CardGameProbe{fake.game}.Idle());
    fake.frontEnd.Answers = {MessageAnswer::Yes};
    fake.frontEnd.Answer();
    EXPECT_FALSE(CardGameProbe{fake.game}.Idle());

    // The exit question is asked once however often the window is closed, and a Yes closes it.
    fake.FinishSlides();
    EXPECT_FALSE(fake.game.FormCloseQuery());
    EXPECT_FALSE(fake.game.FormCloseQuery());
    EXPECT_EQ(fake.frontEnd.Messages.back().Text, "Do you really want to exit this program?");
    fake.frontEnd.Answers = {MessageAnswer::No};
    fake.frontEnd.Answer();
    EXPECT_FALSE(Logged(fake.frontEnd, "close"));
    EXPECT_FALSE(fake.game.FormCloseQuery());
    fake.frontEnd.Answers = {MessageAnswer::Yes};
    fake.frontEnd.Answer();
    EXPECT_EQ(fake.frontEnd.Log.back(), "close");
    EXPECT_TRUE(fake.game.FormCloseQuery());
}

TEST(CardGameQuestions, TheExitQuestionWaitsForASlideAndTheGreetingForAStartUpBox) {
    FakeGame fake;
    fake.frontEnd.AnswerAtOnce = false;
    CardRead card = Card(5000, 0);
    card.trailer->BoardMode = 1;
    ASSERT_TRUE(fake.Start(card));
    CardGameProbe{fake.game}.Idle() = false;
    fake.game.FormKeyDown(ArrowKey::Right);
    EXPECT_FALSE(fake.game.FormCloseQuery());
    EXPECT_FALSE(fake.frontEnd.BoxUp);
    fake.FinishSlides();
    ASSERT_TRUE(fake.frontEnd.BoxUp);
    EXPECT_EQ(fake.frontEnd.Messages.back().Text, "Do you really want to exit this program?");

    FakeGame unreadable;
    unreadable.frontEnd.AnswerAtOnce = false;
    unreadable.frontEnd.PictureReadable = false;
    EXPECT_TRUE(unreadable.Start(Card(5000, 0)));
    EXPECT_TRUE(unreadable.frontEnd.BoxUp);
    EXPECT_FALSE(Logged(unreadable.frontEnd, "greeting"));
    unreadable.frontEnd.Answer();
    EXPECT_EQ(unreadable.frontEnd.Log.back(), "greeting");
}
