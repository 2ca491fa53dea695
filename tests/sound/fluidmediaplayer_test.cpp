// The tune player on real FluidSynth: rendering, damaged tunes and the player's states without a sound card.
#include "sound/fluidmediaplayer.h"
#include "tunes.h"

#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using tunes::makeTune;
using tunes::runEventsFor;
using tunes::runEventsUntil;
using tunes::writeFile;

namespace {

// The range is clamped to the buffer, so a quarter past the end of a short render yields 0 and
// fails the caller's threshold instead of reading out of bounds. Each sample is widened to int
// before abs, since the magnitude of -32768 does not fit in an int16_t.
int peak(const std::vector<int16_t>& samples, size_t from, size_t to) {
    int loudest = 0;
    for (size_t i = from; i < std::min(to, samples.size()); ++i)
        loudest = std::max(loudest, std::abs(static_cast<int>(samples[i])));
    return loudest;
}

// Takes the tune by value, so the caller's copy keeps its length. The chunk lengths inside are
// left alone: makeTune(4) cut to 40 of its 72 bytes still announces a 50-byte track but holds only
// 18 of them, ending inside the first note-off.
std::vector<char> cutShort(std::vector<char> tune, size_t size) {
    tune.resize(size);
    return tune;
}

struct Damaged {
    const char* name;
    std::vector<char> bytes;
};

// Files that must be refused, each for a different reason. The one with no notes is well formed,
// with tempo, instrument and end of track, yet it counts as damaged because it has nothing to
// play.
std::vector<Damaged> damagedTunes() {
    std::vector<char> garbage = {'M', 'T', 'h', 'd'};
    // A fixed formula instead of random bytes keeps a failure repeatable. The values run 11, 48,
    // 85 and so on, and none comes twice within 200 steps because 37 is odd.
    for (int i = 0; i < 200; ++i)
        garbage.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    std::vector<char> badEvent = makeTune(4);
    // The track data starts at byte 22, after the 14-byte header and the 8-byte track head. Ten
    // bytes of tempo and instrument follow, then the first note's zero delta at 32, so 33 is its
    // note-on status. A change to makeTune's opening events moves this offset.
    badEvent[22 + 11] = static_cast<char>(0xF4); // a status byte no file may hold
    return {
        {"garbage after MThd", garbage},
        {"cut short", cutShort(makeTune(4), 40)},
        {"header only", cutShort(makeTune(4), 14)},
        {"no notes", makeTune(0)},
        {"bad event", badEvent},
        {"wave file", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}},
        {"empty", {}},
    };
}

// Gives each test a real soundfont and a one-second tune on disk. The players are locals of the
// test bodies, so they are gone before the fixture whose counters their callbacks use.
class TunePlayer : public ::testing::Test {
protected:
    void SetUp() override {
        soundFont = findSoundFont();
        if (soundFont.empty())
            GTEST_SKIP() << "no General MIDI soundfont installed";
        second = writeFile("second.mid", makeTune(4));
    }
    void TearDown() override {
        // TearDown runs even when SetUp skipped, and then no tune was written and the path is
        // still empty.
        if (!second.empty())
            std::remove(second.c_str());
    }

    // Counts notifications and checks that each arrives on the user-interface thread.
    void watch(FluidMediaPlayer& player) {
        player.OnNotify = [this] {
            ++notifications;
            if (QThread::currentThread() != qApp->thread())
                ++offThread;
        };
    }

    std::string soundFont;
    std::string second;
    int notifications = 0;
    int offThread = 0;
};

} // namespace

TEST_F(TunePlayer, RendersATuneForAsLongAsItLasts) {
    const auto tune = FluidMediaPlayer::renderToBuffer(second, soundFont);
    ASSERT_EQ(tune.error, "");
    // Four notes of 240 ticks at 960 ticks a second make exactly one second. The upper bound
    // leaves room for a short tail but not for another note.
    EXPECT_GT(tune.seconds(), 0.95);
    EXPECT_LT(tune.seconds(), 1.2);
    // Each quarter of the second holds a note of its own, the last one too.
    const size_t quarter = static_cast<size_t>(tune.sampleRate) / 2; // a quarter second, in stereo samples
    for (size_t q = 0; q < 4; ++q)
        EXPECT_GT(peak(tune.samples, q * quarter, (q + 1) * quarter), 1000) << "quarter " << q;
}

TEST_F(TunePlayer, DamagedTunesRenderNothingAndDoNotOpen) {
    for (const auto& damaged : damagedTunes()) {
        SCOPED_TRACE(damaged.name);
        const auto path = writeFile("damaged.mid", damaged.bytes);
        const auto tune = FluidMediaPlayer::renderToBuffer(path, soundFont);
        EXPECT_NE(tune.error, "");
        EXPECT_TRUE(tune.samples.empty());

        // The same file goes through both entries, since a refusal by the renderer says nothing
        // about the player. Open must throw by itself, without waiting for the background loading.
        FluidMediaPlayer player({FluidMediaPlayer::kNullDriver}, soundFont);
        player.FileName = path;
        EXPECT_THROW(player.Open(), MediaError);
        EXPECT_EQ(player.Mode(), MediaMode::NotReady);
        EXPECT_THROW(player.Play(), MediaError);
        std::remove(path.c_str());
    }
}

TEST_F(TunePlayer, OpenReportsWhatIsMissing) {
    struct Case {
        const char* name;
        std::string file;
        std::string soundFont;
        std::string expected;
    };
    // Each case breaks one thing only, so the message can be tied to it: the first three have a
    // good soundfont, the last a good tune. The expected text is a fragment searched for in the
    // message, not the whole of it.
    const Case cases[] = {
        {"no file", "/nonexistent/tilvaro.mid", soundFont, "Cannot open"},
        {"no file name", "", soundFont, "Cannot open"},
        {"a folder", "/tmp", soundFont, "/tmp"},
        {"no soundfont", second, "", "No soundfont found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FluidMediaPlayer player({FluidMediaPlayer::kNullDriver}, c.soundFont);
        player.FileName = c.file;
        try {
            player.Open();
            ADD_FAILURE() << "Open succeeded";
        } catch (const MediaError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
        EXPECT_EQ(player.Mode(), MediaMode::NotReady);
    }
}

// Needs no fixture, because checkTune works on bytes in memory and so runs on machines without a
// soundfont too.
TEST(TuneCheck, EveryCutAndEveryFlippedByteIsHandledSafely) {
    const auto tune = makeTune(3);
    EXPECT_EQ(FluidMediaPlayer::checkTune(tune), "");
    // Stops one short of the full size: the 63-byte tune is tried at 0 to 62 bytes, so even losing
    // only the last byte of the end-of-track event must be reported.
    for (size_t size = 0; size < tune.size(); ++size)
        EXPECT_NE(FluidMediaPlayer::checkTune({tune.begin(), tune.begin() + static_cast<long>(size)}), "")
            << "cut at " << size;
    // Whatever a flipped byte makes of the tune, the check stays inside the buffer (the
    // sanitizer build watches that) and gives an answer.
    for (size_t at = 0; at < tune.size(); ++at) {
        // These values are the edges of the two byte kinds in a MIDI file: 0x00 and 0x7F have the
        // top bit clear, 0x80 and 0xFF have it set. One of them may equal the original byte, which
        // leaves the tune whole, so no answer is demanded here.
        for (unsigned char value : {0x00, 0x7F, 0x80, 0xFF}) {
            auto damaged = tune;
            damaged[at] = static_cast<char>(value);
            (void)FluidMediaPlayer::checkTune(damaged);
        }
    }
}

TEST_F(TunePlayer, WithoutAnOpenDeviceNothingPlays) {
    FluidMediaPlayer player({FluidMediaPlayer::kNullDriver}, soundFont);
    EXPECT_EQ(player.Mode(), MediaMode::NotReady);
    for (auto operation : {&FluidMediaPlayer::Play, &FluidMediaPlayer::Stop}) {
        try {
            (player.*operation)();
            ADD_FAILURE() << "no error raised";
        } catch (const MediaError& e) {
            EXPECT_STREQ(e.what(), "No MCI device open");
        }
    }
    player.Close();
    EXPECT_EQ(player.Mode(), MediaMode::NotReady);
}

TEST_F(TunePlayer, NoSoundDeviceLeavesThePlayerNotReadyAfterOneNotification) {
    for (const auto& drivers : {std::vector<std::string>{}, std::vector<std::string>{"no-such-driver"}}) {
        // Reset for each driver list because the count is checked per player, while offThread adds
        // up over both and is checked once at the end.
        notifications = 0;
        FluidMediaPlayer player(drivers, soundFont);
        watch(player);
        player.FileName = second;
        player.Open(); // cheap: the device is still being made in the background
        player.Play();
        // Play is accepted before the outcome of the device search is known, so the mode reads
        // Playing until the failure has been delivered.
        EXPECT_EQ(player.Mode(), MediaMode::Playing);
        EXPECT_FALSE(player.waitUntilLoaded());
        EXPECT_TRUE(runEventsUntil([&] { return notifications > 0; }, 5s));
        EXPECT_EQ(player.Mode(), MediaMode::NotReady);
        EXPECT_THROW(player.Play(), MediaError);
        // The wait above ends at the first notification, so this extra time is what would let a
        // second one show up.
        runEventsFor(100ms);
        EXPECT_EQ(notifications, 1);
        EXPECT_EQ(player.deviceSearches(), 1);
    }
    EXPECT_EQ(offThread, 0);
}

// The game window's loop over a player that finds no device: each Open searches once more, in the
// background, and a failed search is never retried by itself.
TEST_F(TunePlayer, EveryOpenAfterAFailedSearchSearchesOnceMore) {
    // The callback restarts only from Stopped. A failed search must therefore leave NotReady, or
    // the callback would open again, search again and go on without end.
    FluidMediaPlayer player({"no-such-driver"}, soundFont);
    int restarts = 0;
    player.FileName = second;
    player.OnNotify = [&] {
        ++notifications;
        if (player.Mode() == MediaMode::Stopped) {
            player.Open();
            player.Play();
            ++restarts;
        }
    };
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        player.Open();
        EXPECT_EQ(player.Mode(), MediaMode::Stopped);
        player.Play();
        EXPECT_FALSE(player.waitUntilLoaded());
        runEventsFor(300ms);
        // Both counts run over the player's whole life, so equality with the round means exactly
        // one search and one notification were added by this Open.
        EXPECT_EQ(player.deviceSearches(), round);
        EXPECT_EQ(notifications, round);
        EXPECT_EQ(player.Mode(), MediaMode::NotReady);
    }
    EXPECT_EQ(restarts, 0);
    // The callback refers to restarts, which is declared after the player and so destroyed before
    // it.
    player.OnNotify = nullptr;
}

TEST_F(TunePlayer, ASoundfontThatFailsToLoadIsNotTriedAgain) {
    // A MIDI file is no soundfont.
    FluidMediaPlayer player({FluidMediaPlayer::kNullDriver}, second);
    player.FileName = second;
    player.Open();
    player.Play();
    EXPECT_FALSE(player.waitUntilLoaded());
    // Asked twice to show that reporting the failure does not clear it. The first Open above
    // passed because the soundfont was still to be loaded in the background.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            player.Open();
            ADD_FAILURE() << "Open succeeded";
        } catch (const MediaError& e) {
            EXPECT_NE(std::string(e.what()).find("Cannot load the soundfont"), std::string::npos) << e.what();
        }
        EXPECT_EQ(player.Mode(), MediaMode::NotReady);
    }
    // The soundfont comes first: when it cannot be loaded, no device is looked for.
    EXPECT_EQ(player.deviceSearches(), 0);
}

TEST_F(TunePlayer, APlayEndsWithOneNotificationAndThenRewinds) {
    FluidMediaPlayer player({FluidMediaPlayer::kNullDriver}, soundFont);
    watch(player);
    player.FileName = second;
    player.Open();
    EXPECT_EQ(player.Mode(), MediaMode::Stopped);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const auto start = std::chrono::steady_clock::now();
        player.Play();
        EXPECT_EQ(player.Mode(), MediaMode::Playing);
        // The count is cumulative and compared for equality. A stray extra notification from round
        // one would end round two early, and the elapsed time below would then fall short.
        ASSERT_TRUE(runEventsUntil([&] { return notifications == round; }, 10s));
        // The second round lasts the whole tune again: a play at the end starts from the beginning.
        EXPECT_GT(std::chrono::steady_clock::now() - start, 900ms);
        EXPECT_EQ(player.Mode(), MediaMode::Stopped);
    }
    EXPECT_EQ(offThread, 0);
    player.Close();
    EXPECT_EQ(player.Mode(), MediaMode::NotReady);
}

// The device closes when nothing sounds for a while and opens again for the next play.
TEST_F(TunePlayer, APlayAfterAQuietSpellLastsTheWholeTune) {
    FluidMediaPlayer player({FluidMediaPlayer::kNullDriver}, soundFont);
    watch(player);
    player.FileName = second;
    // Loading is waited for before Open, so the quiet time that follows is spent with a finished
    // player and not with one still loading.
    ASSERT_TRUE(player.waitUntilLoaded());
    player.Open();
    runEventsFor(1500ms);
    const auto start = std::chrono::steady_clock::now();
    player.Play();
    ASSERT_TRUE(runEventsUntil([&] { return notifications == 1; }, 10s));
    EXPECT_GT(std::chrono::steady_clock::now() - start, 900ms);
    EXPECT_EQ(player.Mode(), MediaMode::Stopped);
    // Reopening the device after the quiet is not a new search.
    EXPECT_EQ(player.deviceSearches(), 1);
}

TEST_F(TunePlayer, StopEndsThePlayWithOneNotification) {
    FluidMediaPlayer player({FluidMediaPlayer::kNullDriver}, soundFont);
    watch(player);
    player.FileName = second;
    player.Open();
    player.Play();
    // Without this wait the stop could come before anything sounds. With it, the stop falls about
    // 0.2 s into a one-second tune.
    ASSERT_TRUE(player.waitUntilLoaded());
    runEventsFor(200ms);
    player.Stop();
    EXPECT_EQ(player.Mode(), MediaMode::Stopped);
    // Long enough for the tune to have ended had it gone on.
    runEventsFor(1500ms);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(player.Mode(), MediaMode::Stopped);
    // Stopping a player that is already stopped must not notify again.
    player.Stop();
    runEventsFor(50ms);
    EXPECT_EQ(notifications, 1);
}

// The game window's loop: on every notification, reopen and play when the player has stopped.
TEST_F(TunePlayer, LoopingRestartsTheTuneButNeverSpins) {
    struct Case {
        const char* name;
        std::vector<char> tune;
        int fewest;
        int most;
    };
    // The bounds count restarts, not the first play. In 2.5 s a one-second tune ends about twice.
    // Two ticks last only about 2 ms, so unpaced restarts would run to hundreds; at most 6 proves
    // that the player spaces them out.
    const Case cases[] = {
        {"a one-second tune", makeTune(4), 1, 3},
        {"a tune of a few ticks", makeTune(1, 2), 2, 6},
        // Its notes end where they start: the device closes instead of looping.
        {"a tune that lasts no time", makeTune(4, 0), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = writeFile("loop.mid", c.tune);
        FluidMediaPlayer player({FluidMediaPlayer::kNullDriver}, soundFont);
        int plays = 0;
        player.FileName = path;
        player.OnNotify = [&] {
            if (player.Mode() == MediaMode::Stopped) {
                player.Open();
                player.Play();
                ++plays;
            }
        };
        player.Open();
        player.Play();
        ASSERT_TRUE(player.waitUntilLoaded());
        runEventsFor(2500ms);
        EXPECT_GE(plays, c.fewest);
        EXPECT_LE(plays, c.most);
        if (c.most == 0) {
            EXPECT_EQ(player.Mode(), MediaMode::NotReady);
        }
        // The callback holds a reference to plays, which goes out of scope before the player does.
        player.OnNotify = nullptr;
        std::remove(path.c_str());
    }
}

TEST_F(TunePlayer, ANotificationStillQueuedDiesWithThePlayer) {
    // Declared outside the block, so that it outlives the player and a late call would be recorded
    // rather than write to a dead variable.
    bool called = false;
    {
        FluidMediaPlayer player({FluidMediaPlayer::kNullDriver}, soundFont);
        player.OnNotify = [&] { called = true; };
        player.FileName = second;
        player.Open();
        player.Play();
        player.Stop(); // queues the notification
    }
    runEventsFor(100ms);
    EXPECT_FALSE(called);
}

TEST_F(TunePlayer, OpeningAgainWhilePlayingStartsTheTuneAfresh) {
    FluidMediaPlayer player({FluidMediaPlayer::kNullDriver}, soundFont);
    watch(player);
    player.FileName = second;
    player.Open();
    player.Play();
    ASSERT_TRUE(player.waitUntilLoaded());
    // Leaves about 0.4 s of the tune. Had the second play resumed there instead of starting over,
    // it would end well before the 900 ms demanded below.
    runEventsFor(600ms);
    const auto restart = std::chrono::steady_clock::now();
    player.Open();
    EXPECT_EQ(player.Mode(), MediaMode::Stopped);
    player.Play();
    // The first play was ended by the reopening; the second still runs a whole second.
    ASSERT_TRUE(runEventsUntil([&] { return notifications == 2; }, 10s));
    EXPECT_GT(std::chrono::steady_clock::now() - restart, 900ms);
}
