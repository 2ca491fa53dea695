// The tune and the wave sounds really reach a sound server: a private PulseAudio with a null sink,
// whose monitor is recorded.
#include "sound/canberrasounds.h"
#include "sound/fluidmediaplayer.h"
#include "tunes.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class PulseSink : public ::testing::Test {
protected:
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable("pulseaudio");
        recorder = QStandardPaths::findExecutable("parec");
        if (daemon.isEmpty() || recorder.isEmpty())
            GTEST_SKIP() << "pulseaudio or parec is not installed";
        ASSERT_TRUE(dir.isValid());
        socket = dir.filePath("native");

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", dir.path());
        env.insert("PULSE_RUNTIME_PATH", dir.path());
        env.insert("HOME", dir.path());
        server.setProcessEnvironment(env);
        server.setStandardOutputFile(QProcess::nullDevice());
        server.setStandardErrorFile(QProcess::nullDevice());
        server.start(daemon, {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                              "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket,
                              "--load=module-null-sink sink_name=tilvaro"});
        if (!server.waitForStarted(5000) || !tunes::runEventsUntil([&] { return QFile::exists(socket); }, 5s))
            GTEST_SKIP() << "the private sound server did not start";
        // Everything that connects from now on, FluidSynth's driver and libcanberra, finds it.
        qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
        tunes::runEventsFor(300ms);
    }

    void TearDown() override {
        qunsetenv("PULSE_SERVER");
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            if (!server.waitForFinished(3000))
                server.kill();
            server.waitForFinished(3000);
        }
    }

    // Records the sink for `time` while `during` runs, and returns the loudest sample heard.
    template <class During> int loudestHeard(std::chrono::milliseconds time, During during) {
        const QString file = dir.filePath("heard.raw");
        QFile::remove(file);
        QProcess parec;
        parec.setStandardOutputFile(file);
        parec.setStandardErrorFile(QProcess::nullDevice());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_SERVER", "unix:" + socket);
        parec.setProcessEnvironment(env);
        parec.start(recorder, {"-d", "tilvaro.monitor", "--raw", "--format=s16le", "--rate=44100",
                               "--channels=2", "--latency-msec=20"});
        // The monitor sends nothing for a second or so after the recorder connects.
        if (!parec.waitForStarted(5000) ||
            !tunes::runEventsUntil([&] { return QFileInfo(file).size() > 0; }, 5s))
            return -1;
        during();
        tunes::runEventsFor(time);
        parec.terminate();
        if (!parec.waitForFinished(3000))
            parec.kill();
        parec.waitForFinished(3000);

        QFile recording(file);
        if (!recording.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray bytes = recording.readAll();
        int loudest = 0;
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
            const auto sample = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                                     (static_cast<uint8_t>(bytes[i + 1]) << 8));
            loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
        }
        return loudest;
    }

    // How many streams play into the sound server now; -1 when pactl cannot tell.
    int streams() const {
        QProcess pactl;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_SERVER", "unix:" + socket);
        pactl.setProcessEnvironment(env);
        pactl.start(QStandardPaths::findExecutable("pactl"), {"list", "short", "sink-inputs"});
        if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
            return -1;
        return static_cast<int>(pactl.readAllStandardOutput().count('\n'));
    }

    // Waits until nothing plays into the sink any more: an event sound may well outlast the window
    // it was recorded in, and would be heard by whatever is recorded next.
    void waitForSilence() {
        if (QStandardPaths::findExecutable("pactl").isEmpty()) {
            tunes::runEventsFor(5s);
            return;
        }
        EXPECT_TRUE(tunes::runEventsUntil([&] { return streams() == 0; }, 15s)) << "a sound went on playing";
        // What the sink still held when the last stream left.
        tunes::runEventsFor(300ms);
    }

    QTemporaryDir dir;
    QString socket;
    QString recorder;
    QProcess server;
};

// A 0.2 s square wave in the click's own format: mono, 22,050 samples a second, 8 bits.
std::vector<char> squareWave() {
    const uint32_t samples = 4410;
    std::vector<char> wave;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wave.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&](uint16_t v) {
        wave.push_back(static_cast<char>(v & 0xFF));
        wave.push_back(static_cast<char>(v >> 8));
    };
    wave.insert(wave.end(), {'R', 'I', 'F', 'F'});
    put32(36 + samples);
    wave.insert(wave.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    put16(1);
    put16(1);
    put32(22050);
    put32(22050);
    put16(1);
    put16(8);
    wave.insert(wave.end(), {'d', 'a', 't', 'a'});
    put32(samples);
    for (uint32_t i = 0; i < samples; ++i)
        wave.push_back(static_cast<char>((i / 25) % 2 ? 0xE0 : 0x20));
    return wave;
}

} // namespace

TEST_F(PulseSink, TheTuneIsHeardAndStopSilencesIt) {
    const std::string soundFont = findSoundFont();
    if (soundFont.empty())
        GTEST_SKIP() << "no General MIDI soundfont installed";
    const std::string path = tunes::writeFile("heard.mid", tunes::makeTune(16));
    FluidMediaPlayer player(FluidMediaPlayer::defaultDrivers(), soundFont);
    player.FileName = path;
    ASSERT_TRUE(player.waitUntilLoaded());

    const int playing = loudestHeard(1000ms, [&] {
        player.Open();
        player.Play();
    });
    EXPECT_GT(playing, 1000);
    player.Stop();
    EXPECT_EQ(player.Mode(), MediaMode::Stopped);
    // The tune had seconds to go; what remains is at most the reverb's fading tail, which the
    // device stops sending once it closes for the quiet.
    tunes::runEventsFor(1500ms);
    const int stopped = loudestHeard(800ms, [] {});
    EXPECT_LT(stopped * 100, playing) << "heard " << stopped << " after the stop, " << playing << " before";
    player.Close();
    std::remove(path.c_str());
}

// A sound device renders silence at a fair share of a core: a player that is not playing keeps
// none open, whether its tune was stopped or could never be played, and it sounds again on a play.
TEST_F(PulseSink, APlayerThatIsNotPlayingHoldsNoStream) {
    const std::string soundFont = findSoundFont();
    if (soundFont.empty() || QStandardPaths::findExecutable("pactl").isEmpty())
        GTEST_SKIP() << "no General MIDI soundfont or no pactl installed";
    const std::string path = tunes::writeFile("quiet.mid", tunes::makeTune(16));
    const std::string noise = tunes::writeFile("noise.mid", std::vector<char>(4096, 'x'));
    FluidMediaPlayer player(FluidMediaPlayer::defaultDrivers(), soundFont);
    ASSERT_TRUE(player.waitUntilLoaded());

    // Never played: the tune cannot be opened.
    player.FileName = noise;
    EXPECT_THROW(player.Open(), MediaError);
    EXPECT_TRUE(tunes::runEventsUntil([&] { return streams() == 0; }, 5s));

    player.FileName = path;
    player.Open();
    player.Play();
    EXPECT_TRUE(tunes::runEventsUntil([&] { return streams() == 1; }, 5s));
    EXPECT_EQ(player.Mode(), MediaMode::Playing);
    player.Stop();
    EXPECT_TRUE(tunes::runEventsUntil([&] { return streams() == 0; }, 5s));

    const int heard = loudestHeard(1000ms, [&] { player.Play(); });
    EXPECT_GT(heard, 1000);
    player.Close();
    std::remove(path.c_str());
    std::remove(noise.c_str());
}

TEST_F(PulseSink, ASoundServerThatStartsLaterIsFoundByTheNextOpen) {
    const std::string soundFont = findSoundFont();
    if (soundFont.empty())
        GTEST_SKIP() << "no General MIDI soundfont installed";
    const std::string path = tunes::writeFile("later.mid", tunes::makeTune(16));
    FluidMediaPlayer player({"pulseaudio"}, soundFont);
    player.FileName = path;
    // No server listens there yet.
    qputenv("PULSE_SERVER", ("unix:" + dir.filePath("later")).toUtf8());
    player.Open();
    player.Play();
    EXPECT_FALSE(player.waitUntilLoaded());
    EXPECT_EQ(player.Mode(), MediaMode::NotReady);

    qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
    const int heard = loudestHeard(1000ms, [&] {
        player.Open();
        player.Play();
    });
    EXPECT_GT(heard, 1000);
    EXPECT_EQ(player.Mode(), MediaMode::Playing);
    EXPECT_EQ(player.deviceSearches(), 2);
    player.Close();
    std::remove(path.c_str());
}

TEST_F(PulseSink, TheClickAndTheSolveSoundAreHeard) {
    const std::string click = tunes::writeFile("click.wav", squareWave());
    struct Case {
        const char* name;
        std::function<void(CanberraSounds&)> play;
    };
    const Case cases[] = {
        {"click file", [&](CanberraSounds& s) { s.playFile(click); }},
        {"SystemStart", [](CanberraSounds& s) { s.playEvent("SystemStart"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CanberraSounds sounds;
        waitForSilence();
        EXPECT_GT(loudestHeard(1000ms, [&] { c.play(sounds); }), 1000);
    }
    waitForSilence();
    CanberraSounds sounds;
    EXPECT_LT(loudestHeard(600ms,
                           [&] {
                               sounds.playEvent("NoSuchEvent");
                               sounds.playFile("/nonexistent/click.wav");
                           }),
              50);
    std::remove(click.c_str());
}
