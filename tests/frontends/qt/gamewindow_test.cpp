// The real game window on a real card file, with stand-ins only for the person, the sounds,
// the tune device and the tick.
#include "cardmaking/screenfit.h"
#include "desktop/systemcolors.h"
#include "desktop/tilvaroapplication.h"
#include "frontends/qt/boardview.h"
#include "frontends/qt/gamewindow.h"
#include "frontends/qt/thumbnailwindow.h"
#include "frontends/qt/greetingwindow.h"
#include "game/cardgameprobe.h"
#include "uitestsupport.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 90;

// The board as the screen shows it now.
QImage BoardOnScreen(const TFormMain& form) {
    const QPoint at = form.Board->mapTo(&form, QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(form.winId(), at.x(), at.y(), form.Board->width(), form.Board->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The board as the screen shows it once every pending paint has been done.
QImage ShownBoard(const TFormMain& form) {
    QCoreApplication::processEvents();
    return BoardOnScreen(form);
}

// Every used cell of the board on screen shows what the model says: its Source piece of the
// bevelled picture, BackColor where it is hidden.
void ExpectBoardShowsArrangement(const TFormMain& form) {
    const QImage board = ShownBoard(form);
    const QRgb back = colorFromCardValue(CardGameProbe{*form.Game}.BackColor()).rgb();
    for (int32_t row = 0; row < form.Game->Board().Rows(); ++row) {
        for (int32_t col = 0; col < form.Game->Board().Cols(); ++col) {
            const TTombol& tile = form.Game->Board().Tile(col, row);
            if (tile.Number == -1)
                continue;
            int wrong = 0;
            for (int y = 0; y < tile.Dest.Height(); ++y) {
                for (int x = 0; x < tile.Dest.Width(); ++x) {
                    const QRgb shown = board.pixel(tile.Dest.Left + x, tile.Dest.Top + y);
                    const QRgb expected =
                        tile.Visible ? form.PictureImage().pixel(tile.Source.Left + x, tile.Source.Top + y)
                                     : back;
                    wrong += shown != expected;
                }
            }
            EXPECT_EQ(wrong, 0) << "cell " << col << "," << row;
        }
    }
}

bool SameNumbers(const TPuzzle& a, const TPuzzle& b) {
    for (int32_t row = 0; row < a.Rows(); ++row)
        for (int32_t col = 0; col < a.Cols(); ++col)
            if (a.Tile(col, row).Number != b.Tile(col, row).Number)
                return false;
    return true;
}

class GameWindow : public ::testing::Test {
protected:
    void SetUp() override {
        tmp = folder.file("tmp");
        std::filesystem::create_directory(tmp);
        setenv("TMPDIR", tmp.c_str(), 1);
        static_cast<TilvaroApplication*>(QCoreApplication::instance())->setDialogs(&dialogs);
    }

    void TearDown() override {
        form.reset();
        progress.reset();
        static_cast<TilvaroApplication*>(QCoreApplication::instance())->setDialogs(nullptr);
    }

    static CardSpec PictureCard() {
        CardSpec spec;
        spec.picture = EncodeJpeg(TestPicture(kWidth, kHeight));
        spec.tune = TestTune();
        return spec;
    }

    void Start(const CardSpec& spec) {
        WriteCard(folder.file("card"), spec);
        StartWithCard(folder.file("card"));
    }

    void StartWithCard(const std::string& path) {
        auto device = std::make_unique<FakeMediaPlayer>();
        player = device.get();
        form = std::make_unique<TFormMain>(
            PlatformServices{dialogs, sounds, shell, clock, std::move(device), path, {}, {}});
        progress = std::make_unique<GreetingWindow>(shell);
        form->SetFormProgress(progress.get());
        form->show();
        for (int i = 0; i < 100 && (form->Game->FirstShowToCome() || form->WaitingForFirstPaint()); ++i)
            QCoreApplication::processEvents();
        ASSERT_FALSE(form->Game->FirstShowToCome());
    }

    // Gives a slide under way its beats at once, as its timer would over the next milliseconds,
    // and counts them.
    int FinishSlides() {
        int given = 0;
        for (; form->Game->Sliding() && given < 10'000; ++given)
            form->Game->Beat();
        beats += given;
        return given;
    }

    void Key(int key) {
        QTest::keyClick(form.get(), static_cast<Qt::Key>(key));
        FinishSlides();
    }

    void Click(int32_t col, int32_t row) {
        const TRect& r = form->Game->Board().Tile(col, row).Dest;
        QTest::mouseClick(form->Board, Qt::LeftButton, {},
                          QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        FinishSlides();
    }

    QString Panel(int i) const { return form->StatusPanels[i]->text(); }
    CardGameProbe Probe() const { return {*form->Game}; }
    std::vector<std::string> Unpacked() const { return TestFolder::list(Probe().TempDir()); }

    TestFolder folder;
    std::string tmp;
    FakeDialogs dialogs;
    FakeSounds sounds;
    FakeShell shell;
    FakeClock clock;
    FakeMediaPlayer* player = nullptr;
    std::unique_ptr<TFormMain> form;
    std::unique_ptr<GreetingWindow> progress;
    int beats = 0;
};

TEST_F(GameWindow, StartUpUnpacksTheCardAndShowsTheSolvedBoard) {
    CardSpec spec = PictureCard();
    spec.sender = "Jos\xe9";
    spec.message = "Happy birthday!\nSee you";
    Start(spec);

    // The files sit in a private folder of this run inside TMPDIR.
    ASSERT_EQ(Probe().TempDir().rfind(tmp + "/", 0), 0u) << Probe().TempDir();
    struct stat info {};
    ASSERT_EQ(stat(Probe().TempDir().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The lock tells a later card that this one still runs.
    EXPECT_EQ(Unpacked(), (std::vector<std::string>{"click.wav", "tilvaro.jpg", "tilvaro.lock", "tilvaro.mid"}));
    EXPECT_EQ(std::filesystem::file_size(Probe().TempDir() + "tilvaro.jpg"), spec.picture.size());
    EXPECT_EQ(Probe().PictureFile(),
              (BoardPicture{CardPictureKind::Jpeg, Probe().TempDir() + "tilvaro.jpg"}));
    EXPECT_EQ(Probe().MusicFile(), Probe().TempDir() + "tilvaro.mid");
    EXPECT_TRUE(dialogs.shown.empty());

    EXPECT_EQ(progress->LabelSender->text(), QString::fromUtf8("José"));
    EXPECT_EQ(progress->LabelRecipient->text(), "Recipient");
    EXPECT_EQ(progress->LabelMessage->text(), "Happy birthday!\nSee you");
    EXPECT_EQ(progress->LabelMessage->size(), QSize(300, 53));
    EXPECT_TRUE(progress->isVisible());

    EXPECT_TRUE(form->ScrambleMenu->isEnabled());
    EXPECT_TRUE(form->UnscrambleMenu->isEnabled());
    EXPECT_TRUE(form->MusiconMenu->isEnabled());
    EXPECT_TRUE(form->MusiconMenu->isChecked());
    EXPECT_TRUE(form->SoundonMenu->isChecked());
    EXPECT_FALSE(form->ShowthumbnailMenu->isChecked());
    EXPECT_EQ(form->ScrambleMenu->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(form->UnscrambleMenu->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(form->windowTitle(), "Tilvaro Lite");
    EXPECT_EQ(Panel(0), "Elapsed time: 00:00:00");
    EXPECT_EQ(Panel(1), "3 x 4 (12 pieces)");
    EXPECT_EQ(Panel(2), "");
    EXPECT_EQ(Probe().TileColor1(), 0xFF80FFu);
    EXPECT_EQ(Probe().TileColor2(), 0xC08080u);
    EXPECT_TRUE(Probe().Idle());

    // The board widget has the picture's size, with the status bar right below it.
    EXPECT_EQ(form->Board->size(), QSize(kWidth, kHeight));
    EXPECT_EQ(form->StatusBar->geometry().top(), form->Board->geometry().bottom() + 1);
    EXPECT_EQ(form->PictureImage().format(), QImage::Format_RGB32);

    // The picture carries the bevels; the thumbnail, read when it is switched on, does not; the gap
    // shows BackColor (pure blue).
    EXPECT_EQ(form->Game->Thumbnail(), nullptr);
    form->ShowthumbnailMenu->trigger();
    ASSERT_NE(form->Game->Thumbnail(), nullptr);
    const QImage& thumb = form->ThumbnailImage();
    const QImage& picture = form->PictureImage();
    const auto lighter = [](QRgb c, int by) {
        const auto clamp = [](int v) { return std::clamp(v, 0, 255); };
        return qRgb(clamp(qRed(c) + by), clamp(qGreen(c) + by), clamp(qBlue(c) + by));
    };
    EXPECT_EQ(picture.pixel(30, 30), lighter(thumb.pixel(30, 30), 100));
    EXPECT_EQ(picture.pixel(45, 30), lighter(thumb.pixel(45, 30), 50));
    EXPECT_EQ(picture.pixel(59, 59), lighter(thumb.pixel(59, 59), -100));
    EXPECT_EQ(picture.pixel(45, 45), thumb.pixel(45, 45));
    EXPECT_EQ(form->Game->Board().GapCol(), 3);
    EXPECT_EQ(form->Game->Board().GapRow(), 2);
    EXPECT_EQ(ShownBoard(*form).pixel(100, 80), qRgb(0, 0, 255));
    ExpectBoardShowsArrangement(*form);

    // The tune starts once, when the board has first reached the screen, never while it is painted.
    const std::string open = "Open " + Probe().MusicFile();
    EXPECT_EQ(player->calls, (std::vector<std::string>{open, "Play"}));

    // A later showing reads nothing again.
    progress->hide();
    form->hide();
    form->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(player->calls.size(), 2u);
}

TEST_F(GameWindow, CardWithoutPictureOrTunePlaysNumbersAndKeepsMusicOff) {
    CardSpec spec;
    spec.message = "";
    spec.cols = 3;
    spec.rows = 3;
    Start(spec);

    EXPECT_EQ(Probe().PictureFile(), BoardPicture{});
    EXPECT_EQ(Probe().LoadedPicture(), BoardPicture{});
    EXPECT_TRUE(Probe().MusicFile().empty());
    EXPECT_EQ(Unpacked(), (std::vector<std::string>{"click.wav", "tilvaro.lock"}));
    EXPECT_FALSE(form->MusiconMenu->isEnabled());
    EXPECT_FALSE(form->MusiconMenu->isChecked());
    EXPECT_TRUE(form->SoundonMenu->isChecked());
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(progress->LabelMessage->text().startsWith("Tilvaro Lite\nVersion 6.0\n"));
    EXPECT_EQ(progress->LabelMessage->text().count('\n'), 3);

    // The offscreen screen is 800 x 800: cell min(800 / 6, 800 / 6) = 133.
    form->ShowthumbnailMenu->trigger();
    ASSERT_NE(form->Game->Thumbnail(), nullptr);
    EXPECT_EQ(form->ThumbnailImage().size(), QSize(399, 399));
    const QImage& thumb = form->ThumbnailImage();
    EXPECT_EQ(thumb.pixel(2, 2), qRgb(255, 128, 255));
    EXPECT_EQ(thumb.pixel(135, 135), qRgb(255, 128, 255));
    EXPECT_EQ(thumb.pixel(135, 2), qRgb(128, 128, 192));
    EXPECT_EQ(thumb.pixel(2, 135), qRgb(128, 128, 192));
    // Black digits sit in the middle of each square.
    int dark = 0;
    for (int y = 40; y < 93; ++y)
        for (int x = 40; x < 93; ++x)
            dark += qGray(thumb.pixel(x, y)) < 60;
    EXPECT_GT(dark, 20);

    // Without a device every start fails quietly; Unscramble adds no message.
    form->Game->UnscrambleMenuClick();
    EXPECT_TRUE(dialogs.shown.empty());

    dialogs.answers = {MessageAnswer::Yes};
    const std::string unpackedTo = Probe().TempDir();
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(std::filesystem::exists(unpackedTo));
}

TEST_F(GameWindow, ScrambleIsSeededAndTheSolveReplaysTheInverseMoves) {
    CardSpec spec = PictureCard();
    spec.cols = 3;
    spec.rows = 3;
    Start(spec);

    // Repeat the scramble's draws on a board of its own, keeping the path without its loops.
    TPuzzle shadow(0, 0);
    shadow.SetSize(3, 3);
    shadow.SeedRandom(7);
    Probe().Puzzle().SeedRandom(7);
    auto state = [](const TPuzzle& p) {
        std::string s;
        for (int32_t i = 0; i < 9; ++i)
            s += static_cast<char>('0' + p.Tile(i % 3, i / 3).Number);
        return s;
    };
    std::vector<int> path;
    std::map<std::string, std::size_t> seen{{state(shadow), 0}};
    for (int i = 0; i < 10000; ++i) {
        const int draw = shadow.RandomSource().NextRandom() % 4;
        const bool moved = draw == 0   ? shadow.MoveGapLeft()
                           : draw == 1 ? shadow.MoveGapRight()
                           : draw == 2 ? shadow.MoveGapUp()
                                       : shadow.MoveGapDown();
        if (!moved)
            continue;
        path.push_back(draw);
        const auto [at, fresh] = seen.emplace(state(shadow), path.size());
        if (!fresh) {
            path.resize(at->second);
            for (auto it = seen.begin(); it != seen.end();)
                it = it->second > path.size() ? seen.erase(it) : std::next(it);
        }
    }

    // A click while idle asks first; No leaves the board alone.
    dialogs.answers = {MessageAnswer::No, MessageAnswer::Yes};
    Click(0, 0);
    EXPECT_TRUE(Probe().Idle());
    clock.tick = 5000;
    Click(0, 0);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].text, "Do you want to scramble the puzzle?");
    EXPECT_EQ(dialogs.shown[0].title, "Tilvaro");
    EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Question);
    EXPECT_EQ(dialogs.shown[0].buttons, MessageButtons::YesNo);
    EXPECT_FALSE(Probe().Idle());
    EXPECT_TRUE(form->Timer->isActive());
    EXPECT_TRUE(SameNumbers(form->Game->Board(), shadow));
    EXPECT_FALSE(form->Game->Board().IsSolved());
    ExpectBoardShowsArrangement(*form);
    ASSERT_FALSE(path.empty());

    // Undo the path: a gap that went left comes back right, which the Left arrow does. Runs of
    // one direction go as a single click on the far tile.
    const int undoKey[4] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
    std::vector<std::pair<int, int>> runs;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (!runs.empty() && runs.back().first == undoKey[*it])
            ++runs.back().second;
        else
            runs.push_back({undoKey[*it], 1});
    }
    int slides = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (i + 1 == runs.size())
            clock.tick = 5000 + 65'400;
        const auto [key, length] = runs[i];
        if (length == 1) {
            Key(key);
        } else {
            const int32_t gc = form->Game->Board().GapCol();
            const int32_t gr = form->Game->Board().GapRow();
            const int32_t dc = key == Qt::Key_Left ? length : key == Qt::Key_Right ? -length : 0;
            const int32_t dr = key == Qt::Key_Up ? length : key == Qt::Key_Down ? -length : 0;
            Click(gc + dc, gr + dr);
        }
        ++slides;
        if (i + 1 < runs.size()) {
            ASSERT_FALSE(Probe().Idle()) << "solved early at slide " << slides;
        }
    }
    if (runs.size() > 1)
        ExpectBoardShowsArrangement(*form);

    EXPECT_TRUE(Probe().Idle());
    EXPECT_FALSE(form->Timer->isActive());
    EXPECT_EQ(sounds.files,
              std::vector<std::string>(static_cast<std::size_t>(slides - 1), Probe().ClickFile()));
    EXPECT_EQ(sounds.events, std::vector<std::string>{"SystemStart"});
    ASSERT_EQ(dialogs.shown.size(), 3u);
    EXPECT_EQ(dialogs.shown[2].text, "Congratulations. You have solved the puzzle in 1 minute 5 seconds ");
    EXPECT_EQ(dialogs.shown[2].title, "Zentrafo");
    EXPECT_EQ(dialogs.shown[2].icon, MessageIcon::Information);
    EXPECT_EQ(Panel(0), "Elapsed time: 00:01:05");
    clock.tick += 10'000;
    form->Game->TimerTimer();
    EXPECT_EQ(Panel(0), "Elapsed time: 00:01:05");

    // With sounds on the whole picture shows, the home gap included.
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_TRUE(form->Game->Board().Tile(i % 3, i / 3).Visible);
    const QImage board = ShownBoard(*form);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            wrong += board.pixel(x, y) != form->PictureImage().pixel(x, y);
    EXPECT_EQ(wrong, 0);
}

TEST_F(GameWindow, SolveWithSoundOffKeepsGapAndStones) {
    CardSpec spec = PictureCard();
    spec.mode = 3; // 4 x 3: a random gap and one stone
    Start(spec);
    form->SoundonMenu->trigger();
    EXPECT_FALSE(Probe().SoundOn());
    EXPECT_FALSE(form->SoundonMenu->isChecked());

    int stones = 0;
    for (int32_t i = 0; i < 12; ++i)
        stones += form->Game->Board().Tile(i % 4, i / 4).Number == -1;
    EXPECT_EQ(stones, 1);

    // One tile out and back in, as a game in progress.
    Probe().Idle() = false;
    struct Way {
        int key, dc, dr, back;
    };
    const Way ways[] = {{Qt::Key_Left, 1, 0, Qt::Key_Right},
                        {Qt::Key_Right, -1, 0, Qt::Key_Left},
                        {Qt::Key_Up, 0, 1, Qt::Key_Down},
                        {Qt::Key_Down, 0, -1, Qt::Key_Up}};
    const int32_t gc = form->Game->Board().GapCol();
    const int32_t gr = form->Game->Board().GapRow();
    const Way* way = nullptr;
    for (const Way& w : ways) {
        const int32_t c = gc + w.dc;
        const int32_t r = gr + w.dr;
        if (c >= 0 && c < 4 && r >= 0 && r < 3 && form->Game->Board().Tile(c, r).Number > 0) {
            way = &w;
            break;
        }
    }
    ASSERT_NE(way, nullptr);
    Key(way->key);
    EXPECT_EQ(form->Game->Board().GapCol(), gc + way->dc);
    EXPECT_FALSE(Probe().Idle());
    ExpectBoardShowsArrangement(*form);
    Key(way->back);

    EXPECT_TRUE(Probe().Idle());
    EXPECT_TRUE(sounds.files.empty());
    EXPECT_TRUE(sounds.events.empty());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith("Congratulations."));
    EXPECT_FALSE(form->Game->Board().Tile(gc, gr).Visible);
    int stonesAfter = 0;
    for (int32_t i = 0; i < 12; ++i)
        stonesAfter += form->Game->Board().Tile(i % 4, i / 4).Number == -1;
    EXPECT_EQ(stonesAfter, 1);
    ExpectBoardShowsArrangement(*form);
}

// The display stamps every key; a held key's repeat that waited behind the slides for longer than
// a few of them take is let go, so a held key leaves no backlog. A key pressed anew is a decision
// and slides however late it comes.
TEST_F(GameWindow, HeldArrowKeyRepeatsThatWaitedTooLongAreLetGoButPressesAreKept) {
    Start(PictureCard());
    form->Game->ScrambleMenuClick();
    ASSERT_FALSE(form->Game->Board().IsSolved());
    // Back and forth along the gap's row.
    const bool rightEdge = form->Game->Board().GapCol() == form->Game->Board().Cols() - 1;
    const Qt::Key there = rightEdge ? Qt::Key_Right : Qt::Key_Left;
    const Qt::Key back = rightEdge ? Qt::Key_Left : Qt::Key_Right;
    const auto press = [&](Qt::Key key, uint32_t stamp, bool repeat) {
        const int32_t gapBefore = form->Game->Board().GapCol();
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
        event.setTimestamp(stamp);
        QCoreApplication::sendEvent(form.get(), &event);
        FinishSlides();
        return form->Game->Board().GapCol() != gapBefore;
    };
    // A key every 10 ms, handled every 60 ms: each waits 50 ms longer than the one before.
    const auto run = [&](uint32_t from, bool repeats) {
        std::vector<bool> slid;
        for (uint32_t i = 0; i < 12; ++i) {
            clock.tick = from + 60 * i;
            slid.push_back(press(i % 2 == 0 ? there : back, from + 30'000 + 10 * i, repeats && i > 0));
        }
        return slid;
    };
    EXPECT_EQ(run(50'000, true), (std::vector<bool>{true, true, true, false, false, false, false, false,
                                                    false, false, false, false}));
    // After a pause the next key is fresh again.
    clock.tick += 2000;
    EXPECT_TRUE(press(back, 80'000 + 2000 + 60 * 12, false));
    // Back where it started; the same flood as presses of their own all slide.
    EXPECT_EQ(run(100'000, false), std::vector<bool>(12, true));
}

TEST_F(GameWindow, SlidesThatCannotMoveChangeNothing) {
    Start(PictureCard());
    Probe().Idle() = false;
    const QImage before = ShownBoard(*form);
    // Gap bottom-right: Left has no tile to its right, Up none below; a click on a tile off
    // the gap's row and column, and one beside the board, do nothing either.
    Key(Qt::Key_Left);
    Key(Qt::Key_Up);
    Key(Qt::Key_A);
    Click(0, 0);
    QTest::mouseClick(form->Board, Qt::LeftButton, {}, QPoint(kWidth + 5, 5));
    EXPECT_EQ(form->Game->Board().GapCol(), 3);
    EXPECT_EQ(form->Game->Board().GapRow(), 2);
    EXPECT_EQ(ShownBoard(*form), before);
    EXPECT_TRUE(sounds.files.empty());
    EXPECT_EQ(beats, 0);

    // Arrow keys while idle are ignored.
    Probe().Idle() = true;
    Key(Qt::Key_Right);
    EXPECT_EQ(form->Game->Board().GapCol(), 3);
}

TEST_F(GameWindow, OneAnimatedSlideLeavesTheBoardInTheNewArrangement) {
    Start(PictureCard());
    Probe().Idle() = false;
    // Three tiles of the bottom row slide right at once: 30-pixel tiles, step 2, 15 frames.
    Click(0, 2);
    EXPECT_EQ(form->Game->Board().GapCol(), 0);
    EXPECT_EQ(beats, 15);
    EXPECT_EQ(form->Game->Board().Tile(1, 2).Number, 9);
    EXPECT_EQ(form->Game->Board().Tile(3, 2).Number, 11);
    ExpectBoardShowsArrangement(*form);
    // The cell the line left shows the background colour whole, however the frames passed over it.
    const QImage board = ShownBoard(*form);
    const TRect& left = form->Game->Board().Tile(0, 2).Dest;
    for (int y = left.Top; y < left.Bottom; ++y)
        for (int x = left.Left; x < left.Right; ++x)
            ASSERT_EQ(board.pixel(x, y), qRgb(0, 0, 255)) << x << "," << y;
    EXPECT_EQ(sounds.files, std::vector<std::string>{Probe().ClickFile()});
}

TEST_F(GameWindow, EachFrameOfASlideShowsTheLineShiftedOverTheBackground) {
    Start(PictureCard());
    Probe().Idle() = false;
    const QImage picture = form->PictureImage().copy();
    std::vector<QImage> frames;
    // The three tiles of the bottom row slide right toward the gap in the last column, 2 pixels a
    // frame: the screen shows them shifted, the background in the part of the first cell they
    // have left and in the part of the gap they have not reached yet. Each frame is on screen
    // before its beat comes.
    const TRect& r = form->Game->Board().Tile(0, 2).Dest;
    QTest::mouseClick(form->Board, Qt::LeftButton, {},
                      QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    while (form->Game->Sliding()) {
        frames.push_back(BoardOnScreen(*form));
        form->Game->Beat();
    }
    ASSERT_EQ(frames.size(), 15u);
    const QRgb back = qRgb(0, 0, 255);
    for (int frame = 0; frame < 15; ++frame) {
        const int offset = 2 * frame;
        int wrong = 0;
        for (int y = 60; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool onLine = x >= offset && x < 90 + offset;
                const QRgb expected = onLine ? picture.pixel(x - offset, y) : back;
                wrong += frames[frame].pixel(x, y) != expected;
            }
        // The rows above the line stay as they were.
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 90; ++x)
                wrong += frames[frame].pixel(x, y) != picture.pixel(x, y);
        EXPECT_EQ(wrong, 0) << "frame " << frame;
    }
}

TEST_F(GameWindow, ClockPausesWithoutFocusAndSurvivesTheTickWrap) {
    Start(PictureCard());
    clock.tick = 0xFFFFF000u; // 4 s before the wrap
    form->Game->ScrambleMenuClick();
    EXPECT_EQ(Probe().StartTick(), 0xFFFFF000u);

    clock.tick += 10'000;
    form->Game->TimerTimer();
    EXPECT_EQ(Panel(0), "Elapsed time: 00:00:10");

    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(form.get(), &deactivate);
    EXPECT_FALSE(form->Timer->isActive());
    clock.tick += 30'000;
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(form.get(), &activate);
    EXPECT_TRUE(form->Timer->isActive());
    clock.tick += 5'000;
    form->Game->TimerTimer();
    EXPECT_EQ(Panel(0), "Elapsed time: 00:00:15");
    EXPECT_EQ(Probe().LastSecond(), 15u);

    // Same second: nothing is rewritten.
    form->StatusPanels[0]->setText("marker");
    clock.tick += 300;
    form->Game->TimerTimer();
    EXPECT_EQ(Panel(0), "marker");
}

TEST_F(GameWindow, UnscrambleRestoresTheSolvedBoardWithoutRestartingTheTune) {
    Start(PictureCard());
    form->Game->ScrambleMenuClick();
    ASSERT_FALSE(form->Game->Board().IsSolved());
    ASSERT_EQ(player->mode, MediaMode::Playing);
    const std::size_t calls = player->calls.size();

    form->UnscrambleMenu->trigger();
    EXPECT_TRUE(Probe().Idle());
    EXPECT_FALSE(form->Timer->isActive());
    EXPECT_TRUE(form->Game->Board().IsSolved());
    EXPECT_EQ(player->calls.size(), calls);
    EXPECT_EQ(Panel(1), "3 x 4 (12 pieces)");
    ExpectBoardShowsArrangement(*form);

    // A stopped tune is started again by the next Unscramble.
    player->mode = MediaMode::Stopped;
    form->Game->UnscrambleMenuClick();
    EXPECT_EQ(player->calls.back(), "Play");
    EXPECT_EQ(player->calls.size(), calls + 2);
}

TEST_F(GameWindow, BoardAreaIsGreyBeforeTheCardIsRead) {
    form = std::make_unique<TFormMain>(PlatformServices{
        dialogs, sounds, shell, clock, std::make_unique<FakeMediaPlayer>(), folder.file("card"), {}, {}});
    EXPECT_EQ(form->Game->Picture(), nullptr);
    EXPECT_EQ(form->Board->size(), QSize(688, 434 - 19));
    const QImage shown = form->Board->grab().toImage();
    EXPECT_EQ(shown.pixel(10, 10) | 0xFF000000u, qRgb(128, 128, 128));
    EXPECT_EQ(shown.pixel(600, 400) | 0xFF000000u, qRgb(128, 128, 128));
}

TEST_F(GameWindow, CardThatCannotBeReadIsReportedAndDisablesPlay) {
    StartWithCard(folder.file("missing"));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Cannot read the image. Please contact your vendor.");
    EXPECT_EQ(dialogs.shown[0].title, "Tilvaro");
    EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Error);
    EXPECT_EQ(dialogs.shown[0].buttons, MessageButtons::Ok);
    EXPECT_FALSE(form->ScrambleMenu->isEnabled());
    EXPECT_FALSE(form->UnscrambleMenu->isEnabled());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(Unpacked(), (std::vector<std::string>{"click.wav", "tilvaro.lock"}));
}

TEST_F(GameWindow, PicturesThatCannotBeOpenedAreReportedByPath) {
    const QImage picture = TestPicture(kWidth, kHeight);
    std::vector<uint8_t> cut = EncodeJpeg(picture);
    cut.resize(cut.size() / 2);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    std::vector<uint8_t> huge = EncodeJpeg(picture);
    for (std::size_t i = 0; i + 9 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = huge[i + 7] = 0xFF;
            huge[i + 6] = huge[i + 8] = 0xDC;
            break;
        }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool bmp;
        int8_t size;
        std::optional<uint32_t> declared;
    };
    const Case cases[] = {
        {"truncated JPEG", cut, false, 4, std::nullopt},
        {"PNG inside", {png.begin(), png.end()}, false, 4, std::nullopt},
        {"garbage BMP", std::vector<uint8_t>(200, 0x42), true, 4, std::nullopt},
        {"2 x 2 picture on 20 x 20", EncodeBmp(TestPicture(2, 2)), true, 20, std::nullopt},
        {"JPEG claiming 65500 x 65500", huge, false, 4, std::nullopt},
        // What the file holds is unpacked as it is, and is no picture.
        {"picture declared past the start of the file", EncodeJpeg(picture), false, 4, 0x7FFFFFF0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        dialogs.shown.clear();
        SetUp();
        CardSpec spec;
        spec.picture = c.bytes;
        spec.pictureIsBmp = c.bmp;
        spec.cols = c.size;
        spec.rows = c.size;
        spec.declaredPictureSize = c.declared;
        Start(spec);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text,
                  QString::fromStdString("Unable to open " + Probe().PictureFile().Path + "."));
        EXPECT_EQ(dialogs.shown[0].title, "Tilvaro");
        EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Error);
        EXPECT_FALSE(form->ScrambleMenu->isEnabled());
        EXPECT_FALSE(form->UnscrambleMenu->isEnabled());
        EXPECT_FALSE(Probe().LoadedPicture().has_value());
        EXPECT_EQ(form->Game->Picture(), nullptr);
        EXPECT_EQ(form->Game->Thumbnail(), nullptr);
        EXPECT_TRUE(Probe().Idle());
        // The empty board at the work area's size, and the greeting still comes up.
        EXPECT_EQ(ShownBoard(*form).pixel(5, 5), qRgb(0, 0, 255));
        EXPECT_TRUE(progress->isVisible());
    }
}

// The card names its picture's kind; a file's name plays no part in how it is read.
TEST_F(GameWindow, APictureIsReadAsTheKindTheCardNamesWhateverItsFileIsCalled) {
    Start(PictureCard());
    const std::vector<uint8_t> bmp = EncodeBmp(TestPicture(kWidth, kHeight));
    const std::string noDot = folder.file("picture");
    std::ofstream(noDot, std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    dialogs.shown.clear();
    EXPECT_TRUE(form->Game->PreparePicture(BoardPicture{CardPictureKind::Bmp, noDot}));
    EXPECT_TRUE(dialogs.shown.empty());

    EXPECT_FALSE(form->Game->PreparePicture(BoardPicture{CardPictureKind::Jpeg, noDot}));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, QString::fromStdString("Unable to open " + noDot + "."));
}

TEST_F(GameWindow, BmpPictureIsReadAsBitmap) {
    CardSpec spec;
    spec.picture = EncodeBmp(TestPicture(kWidth, kHeight));
    spec.pictureIsBmp = true;
    Start(spec);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(Probe().PictureFile(),
              (BoardPicture{CardPictureKind::Bmp, Probe().TempDir() + "tilvaro.bmp"}));
    form->ShowthumbnailMenu->trigger();
    ASSERT_NE(form->Game->Thumbnail(), nullptr);
    EXPECT_EQ(form->ThumbnailImage().convertToFormat(QImage::Format_RGB888), TestPicture(kWidth, kHeight));
}

TEST_F(GameWindow, ExitAsksFirstAndYesRemovesEveryUnpackedFile) {
    Start(PictureCard());
    const std::string unpackedTo = Probe().TempDir();

    dialogs.answers = {MessageAnswer::No};
    EXPECT_FALSE(form->close());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Do you really want to exit this program?");
    EXPECT_EQ(dialogs.shown[0].title, "Tilvaro");
    EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Question);
    EXPECT_EQ(dialogs.shown[0].buttons, MessageButtons::YesNo);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(TestFolder::list(unpackedTo).size(), 4u); // the three files and the lock
    EXPECT_EQ(player->mode, MediaMode::Playing);

    dialogs.answers = {MessageAnswer::Yes};
    form->Exit1->trigger();
    // The menu's Exit closes the window once the menu's own handling is over.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(player->calls.back(), "Close");
    EXPECT_FALSE(std::filesystem::exists(unpackedTo));
}

TEST_F(GameWindow, MusicLoopsStopsAndRestartsFromTheMenu) {
    Start(PictureCard());
    ASSERT_EQ(player->mode, MediaMode::Playing);
    player->calls.clear();

    // The end of the tune: mode Stopped, so it starts again from the beginning.
    player->mode = MediaMode::Stopped;
    player->OnNotify();
    EXPECT_EQ(player->calls, (std::vector<std::string>{"Open " + Probe().MusicFile(), "Play"}));

    // A notification while not ready starts nothing.
    player->calls.clear();
    player->mode = MediaMode::NotReady;
    player->OnNotify();
    EXPECT_TRUE(player->calls.empty());
    player->mode = MediaMode::Playing;

    // Music off stops, and the stop's own notification does not restart it.
    form->MusiconMenu->trigger();
    EXPECT_FALSE(Probe().MusicOn());
    EXPECT_FALSE(form->MusiconMenu->isChecked());
    EXPECT_EQ(player->calls, std::vector<std::string>{"Stop"});
    player->OnNotify();
    EXPECT_EQ(player->calls.size(), 1u);

    // Music on starts from the beginning.
    form->MusiconMenu->trigger();
    EXPECT_TRUE(form->MusiconMenu->isChecked());
    EXPECT_EQ(player->calls.back(), "Play");
    EXPECT_EQ(player->calls[1], "Open " + Probe().MusicFile());

    // Sound off silences the click but leaves the tune alone.
    form->SoundonMenu->trigger();
    const std::size_t calls = player->calls.size();
    Probe().Idle() = false;
    Key(Qt::Key_Right);
    EXPECT_TRUE(sounds.files.empty());
    EXPECT_EQ(player->calls.size(), calls);
    EXPECT_EQ(player->mode, MediaMode::Playing);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(GameWindow, MusicOffWithNoDeviceOpenReachesTheErrorDisplay) {
    CardSpec spec = PictureCard();
    WriteCard(folder.file("card"), spec);
    auto device = std::make_unique<FakeMediaPlayer>();
    device->failOpen = true;
    player = device.get();
    form = std::make_unique<TFormMain>(
        PlatformServices{dialogs, sounds, shell, clock, std::move(device), folder.file("card"), {}, {}});
    progress = std::make_unique<GreetingWindow>(shell);
    form->SetFormProgress(progress.get());
    form->show();
    for (int i = 0; i < 100 && (form->Game->FirstShowToCome() || form->WaitingForFirstPaint()); ++i)
        QCoreApplication::processEvents();
    // Silent: the failed open is dropped, music stays on and checked.
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(form->MusiconMenu->isChecked());

    // As from the menu: the error leaves the handler and the application shows it.
    QMetaObject::invokeMethod(
        form->MusiconMenu, [this] { form->MusiconMenu->trigger(); }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "No MCI device open.");
    EXPECT_EQ(dialogs.shown[0].title, "Tilvaro");
    EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Error);
    EXPECT_FALSE(Probe().MusicOn());
    EXPECT_FALSE(form->MusiconMenu->isChecked());
}

TEST_F(GameWindow, ThumbnailFollowsThePictureAndTheMenu) {
    Start(PictureCard());
    form->ShowthumbnailMenu->trigger();
    ASSERT_NE(form->OrgWindow, nullptr);
    EXPECT_TRUE(form->ShowthumbnailMenu->isChecked());
    const auto showsTheGamesThumbnail = [&] {
        return form->OrgWindow->Picture() != nullptr && form->Game->Thumbnail() != nullptr &&
               form->OrgWindow->Picture()->constBits() == form->Game->Thumbnail()->Pixels.data();
    };
    EXPECT_TRUE(showsTheGamesThumbnail());

    // Unscramble frees the old thumbnail; the window gets the new one.
    form->Game->UnscrambleMenuClick();
    EXPECT_TRUE(showsTheGamesThumbnail());
    form->Game->PreparePicture(BoardPicture{CardPictureKind::Jpeg, folder.file("nothing.jpg")});
    EXPECT_EQ(form->OrgWindow->Picture(), nullptr);

    form->ShowthumbnailMenu->trigger();
    EXPECT_EQ(form->OrgWindow, nullptr);
    EXPECT_FALSE(form->ShowthumbnailMenu->isChecked());
}

} // namespace

int main(int argc, char** argv) {
    TilvaroApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tilvaro"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

TEST_F(GameWindow, MenuBarAndStatusBarKeepTheDesktopColours) {
    Start(PictureCard());
    const QColor desktop = QApplication::palette().color(QPalette::Window);
    EXPECT_EQ(form->menuBar()->palette().color(QPalette::Window), desktop);
    EXPECT_EQ(form->StatusBar->palette().color(QPalette::Window), desktop);
    EXPECT_EQ(form->StatusPanels[0]->palette().color(QPalette::Window), desktop);
    EXPECT_EQ(form->Board->palette().color(QPalette::Window), QColor(0x80, 0x80, 0x80));
}

// The card writer enlarges a picture narrower than this; at that width the window must still show
// its three menus and its three status panels whole, and one pixel less must cut a panel.
TEST_F(GameWindow, AtTheWritersNarrowestWidthMenusAndStatusPanelsShowWhole) {
    CardSpec spec = PictureCard();
    spec.picture = EncodeJpeg(TestPicture(kNarrowestGameWindow, 200));
    Start(spec);
    ASSERT_EQ(form->Board->width(), kNarrowestGameWindow);
    ASSERT_EQ(form->width(), kNarrowestGameWindow) << "the window is as wide as its picture";
    const QMenuBar* menus = form->menuBar();
    const auto* folded = menus->findChild<QWidget*>(QStringLiteral("qt_menubar_ext_button"));
    EXPECT_TRUE(folded == nullptr || !folded->isVisible()) << "menus folded behind \u00BB";
    ASSERT_EQ(menus->actions().size(), 3);
    for (QAction* menu : menus->actions())
        EXPECT_LE(menus->actionGeometry(menu).right(), menus->width() - 1) << menu->text().toStdString();
    const auto panelRight = [this](int i) {
        return form->StatusPanels[i]->mapTo(form.get(), QPoint(form->StatusPanels[i]->width() - 1, 0)).x();
    };
    EXPECT_EQ(panelRight(2), form->width() - 1) << "the last panel ends at the window's edge";
    EXPECT_LT(panelRight(1), panelRight(2));
}

TEST_F(GameWindow, ScrambleAfterAWholePictureSolveStartsFromTheLaidOutBoard) {
    CardSpec spec = PictureCard();
    spec.mode = 3; // 4 x 3: a random gap and one stone
    Start(spec);
    std::vector<std::pair<int32_t, int32_t>> stones;
    for (int32_t i = 0; i < 12; ++i)
        if (form->Game->Board().Tile(i % 4, i / 4).Number == -1)
            stones.emplace_back(i % 4, i / 4);
    ASSERT_EQ(stones.size(), 1u);
    const int32_t gc = form->Game->Board().GapCol();
    const int32_t gr = form->Game->Board().GapRow();

    // One tile out and back in with sounds on: the solve numbers every cell to show the whole picture.
    Probe().Idle() = false;
    const int keys[][2] = {{Qt::Key_Left, Qt::Key_Right},
                           {Qt::Key_Right, Qt::Key_Left},
                           {Qt::Key_Up, Qt::Key_Down},
                           {Qt::Key_Down, Qt::Key_Up}};
    bool solved = false;
    for (const auto& k : keys) {
        Key(k[0]);
        if (form->Game->Board().GapCol() == gc && form->Game->Board().GapRow() == gr)
            continue;
        Key(k[1]);
        solved = true;
        break;
    }
    ASSERT_TRUE(solved);
    ASSERT_TRUE(Probe().Idle());
    ASSERT_EQ(form->Game->Board().Tile(gc, gr).Number, gr * 4 + gc + 1);

    for (int round = 0; round < 2; ++round) {
        form->ScrambleMenu->trigger();
        int gaps = 0;
        std::vector<std::pair<int32_t, int32_t>> stonesNow;
        for (int32_t i = 0; i < 12; ++i) {
            const TTombol& tile = form->Game->Board().Tile(i % 4, i / 4);
            gaps += tile.Number == 0;
            if (tile.Number == -1)
                stonesNow.emplace_back(i % 4, i / 4);
            if (tile.Number == 0) {
                EXPECT_FALSE(tile.Visible);
            }
        }
        EXPECT_EQ(gaps, 1);
        EXPECT_EQ(stonesNow, stones);
        ExpectBoardShowsArrangement(*form);
    }
}

TEST_F(GameWindow, ClickOnABoardWithoutPictureAsksNothing) {
    CardSpec spec;
    spec.picture = std::vector<uint8_t>(200, 0x42);
    Start(spec);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    dialogs.answers.push_back(MessageAnswer::Yes);
    QTest::mouseClick(form->Board, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(Probe().Idle());
    Key(Qt::Key_Left);
    EXPECT_TRUE(Probe().Idle());
}
