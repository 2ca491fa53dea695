// The maker's tune: checked with the player's own checker as soon as it is chosen, off the window's
// thread, and played from a private copy of what was checked, so that no file keeps the window waiting.
#include "card/payloadlimits.h"
#include "makerfixture.h"
#include "tunes.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

std::vector<uint8_t> bytesOf(const std::vector<char>& tune) {
    return std::vector<uint8_t>(tune.begin(), tune.end());
}

// Tells whether the window's thread stayed free while something that could wait on a FIFO was done:
// a timer on that thread must get its turn. Should it not, the FIFO's writing end is opened, which
// lets go of a reader waiting in it, so that the test ends and reports the fault instead of hanging.
class WindowThreadWatch {
public:
    explicit WindowThreadWatch(std::string fifo) : fifo(std::move(fifo)) {
        QTimer::singleShot(0, &context, [this] { windowRan = true; });
        helper = std::thread([this] { run(); });
    }
    ~WindowThreadWatch() { finish(); }

    // Runs the window's events until the timer has fired; true when the window's thread had to be
    // let go of the FIFO first.
    bool neededRescue() {
        tunes::runEventsUntil([this] { return windowRan.load(); }, 30s);
        finish();
        return rescued;
    }

private:
    void run() {
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (!windowRan && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(10ms);
        while (!windowRan && !stop) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                rescued = true;
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
    }
    void finish() {
        stop = true;
        if (helper.joinable())
            helper.join();
    }

    std::string fifo;
    QObject context;
    std::atomic<bool> windowRan{false}, stop{false}, rescued{false};
    std::thread helper;
};

TEST_F(MakerWindowTest, TuneIsCheckedWhenChosenAndAFaultyOneIsNeverSaved) {
    struct Case {
        const char* what;
        std::function<std::string()> make;
        const char* words;
    };
    const std::vector<char> good = tunes::makeTune(8);
    std::vector<char> cut = good;
    cut.resize(cut.size() - 10);
    const Case cases[] = {
        {"a picture named like a tune", [&] { return writePicture(dir, "photo.mid", 40, 30); },
         "this file is not a MIDI tune"},
        {"a tune cut short", [&] { return dir.write("cut.mid", bytesOf(cut)); }, "the tune is cut short"},
        {"a tune without notes", [&] { return dir.write("quiet.mid", bytesOf(tunes::makeTune(0))); },
         "the tune has no notes"},
        {"larger than a card's tune may be",
         [&] {
             // Sparse: it costs nothing on disk, and the check must refuse it without reading it.
             const std::string path = dir.write("huge.mid", {'M', 'T', 'h', 'd'});
             std::filesystem::resize_file(path, uint64_t{kMaxTunePayload} + 1);
             return path;
         },
         "too large for a card (64 MB at most)"},
        {"a folder",
         [&] {
             std::filesystem::create_directory(dir.path("songs.mid"));
             return dir.path("songs.mid");
         },
         "Is a directory"},
        {"no such file", [&] { return dir.path("gone.mid"); }, "No such file or directory"},
    };
    QPushButton* play = find<QPushButton>("playTune");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chooseTune(c.make());
        const QString note = text("tuneNote");
        EXPECT_TRUE(note.startsWith(QStringLiteral("This tune cannot go on a card: "))) << note.toStdString();
        EXPECT_TRUE(note.contains(QString::fromUtf8(c.words))) << note.toStdString();
        EXPECT_FALSE(play->isEnabled());

        // Save says what to fix and asks for nothing.
        const auto before = dir.names();
        DialogCounter dialogs;
        find<QPushButton>("saveCard")->click();
        QTest::qWait(50);
        EXPECT_EQ(dialogs.opened, 0) << "a file dialog opened for a card that cannot be made";
        const QString outcome = text("outcome");
        EXPECT_TRUE(outcome.contains(QStringLiteral("The tune cannot go on a card: ")))
            << outcome.toStdString();
        EXPECT_TRUE(outcome.contains(QString::fromUtf8(c.words))) << outcome.toStdString();
        EXPECT_TRUE(outcome.contains(QStringLiteral("Choose another tune, or No tune")))
            << outcome.toStdString();
        EXPECT_EQ(dir.names(), before);
    }

    // A good tune mends it: the note and the problem below the buttons go.
    chooseTune(dir.write("good.mid", bytesOf(good)));
    EXPECT_EQ(text("tuneNote"), QString());
    EXPECT_EQ(text("outcome"), QString());
    EXPECT_TRUE(play->isEnabled());
}

TEST_F(MakerWindowTest, AFifoNeverKeepsTheWindowWaitingAndPlayPlaysTheCheckedCopy) {
    const std::vector<char> tune = tunes::makeTune(200);
    const std::string path = dir.write("song.mid", bytesOf(tune));
    chooseTune(path);
    ASSERT_EQ(text("tuneNote"), QString());

    // The tune is swapped for a FIFO after it was checked: Play plays what was checked.
    std::filesystem::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    {
        WindowThreadWatch watch(path);
        QTest::mouseClick(find<QPushButton>("playTune"), Qt::LeftButton);
        EXPECT_FALSE(watch.neededRescue()) << "Play opened the chosen file on the window's thread";
    }
    ASSERT_NE(tunePlayer, nullptr);
    EXPECT_EQ(tunePlayer->Mode(), MediaMode::Playing) << text("tuneNote").toStdString();
    const std::filesystem::path copy = tunePlayer->FileName;
    ASSERT_NE(copy, std::filesystem::path(path)) << "the chosen file, not a copy of what was checked";
    EXPECT_EQ(readBytes(copy.string()), bytesOf(tune));
    struct stat folder {};
    ASSERT_EQ(stat(copy.parent_path().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u) << "the copy lies in a folder of the maker's own";
    EXPECT_EQ(folder.st_uid, getuid());

    // The FIFO chosen as the tune is refused at once, and nothing waits on it.
    {
        WindowThreadWatch watch(path);
        chooseTune(path);
        QTest::mouseClick(find<QPushButton>("playTune"), Qt::LeftButton);
        EXPECT_FALSE(watch.neededRescue()) << "the FIFO was opened on the window's thread";
    }
    EXPECT_TRUE(text("tuneNote").contains(QStringLiteral("not a regular file")))
        << text("tuneNote").toStdString();
    EXPECT_FALSE(find<QPushButton>("playTune")->isEnabled());
    EXPECT_FALSE(std::filesystem::exists(copy)) << "the copy of a tune no longer chosen is removed";
}

TEST(MakerTune, PlayWithoutASoundDeviceSaysSo) {
    ScratchDir dir;
    // No driver to try: the player finds no sound device, as on a computer without one.
    MakerWindow window([] { return std::make_unique<FluidMediaPlayer>(std::vector<std::string>{}); });
    window.show();
    const std::vector<char> tune = tunes::makeTune(8);
    QSignalSpy ready(&window, &MakerWindow::tuneReady);
    window.chooseTune(QString::fromStdString(dir.write("song.mid", bytesOf(tune))));
    ASSERT_TRUE(ready.wait(60000));
    auto* play = window.findChild<QPushButton*>(QStringLiteral("playTune"));
    auto* note = window.findChild<QLabel*>(QStringLiteral("tuneNote"));
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_TRUE(
        tunes::runEventsUntil([&] { return note->text().contains(QStringLiteral("no sound device")); }, 60s))
        << note->text().toStdString();
    EXPECT_TRUE(play->isEnabled()) << "a sound device may come later: Play can be tried again";
}

} // namespace
