// The tune player on FluidSynth: a Standard MIDI File played through the desktop's sound server.
#include "sound/fluidmediaplayer.h"

#include "sound/soundlibraries.h"

#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSampleRate = 44100;
// A tune that ends sooner than this is not restarted sooner: the window loops the tune on every
// end notification, and a tune of a few silent ticks must not turn that into a busy loop.
constexpr auto kShortestPlay = std::chrono::milliseconds(500);
// How often the end of a playing tune is looked for; FluidSynth has no end callback.
constexpr auto kWatchPeriod = std::chrono::milliseconds(40);
// A sound device renders all the time, silence included, at a fair share of a core: it is closed
// once nothing has sounded for this long. Long enough for the window to loop the tune, or for
// Music to be switched off and on again, without closing it in between.
constexpr auto kQuietDevice = std::chrono::seconds(1);
// No card carries a tune this large; a bigger file is damaged, not music.
constexpr std::streamoff kLargestTune = 64 * 1024 * 1024;

// FluidSynth writes its complaints to the console; the player reports failures itself, so the
// last message is kept for the error text instead.
thread_local std::string lastFluidMessage;

void keepFluidMessage(int, const char* message, void*) {
    lastFluidMessage = message ? message : "";
}

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// FluidSynth's calls; only reached once synthesizerReady() has said the library is there.
const FluidSynthCalls& fluid() {
    return *fluidSynthCalls();
}

// Opens FluidSynth when first wanted and quietens it: false when the library cannot be found.
bool synthesizerReady() {
    if (fluidSynthCalls() == nullptr)
        return false;
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid().fluid_set_log_function(level, keepFluidMessage, nullptr);
        // On a machine without a sound card, ALSA (FluidSynth's second choice) prints a screenful
        // of its own errors.
        if (fluid().snd_lib_error_set_handler != nullptr)
            fluid().snd_lib_error_set_handler(ignoreAlsaMessage);
    });
    return true;
}

constexpr const char* kNoSynthesizer = "Cannot load the synthesizer library " TILVARO_FLUIDSYNTH_SONAME;

void configure(fluid_settings_t* settings, int sampleRate) {
    fluid().fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
    fluid().fluid_settings_setnum(settings, "synth.gain", 0.5);
    // The player's clock must be the rendered samples, so rendering to a buffer runs the tune
    // as fast as it can and a stopped sound device stops the tune with it.
    fluid().fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid().fluid_settings_setint(settings, "player.reset-synth", 1);
}

std::string withReason(const std::string& text) {
    return lastFluidMessage.empty() ? text : text + ": " + lastFluidMessage;
}

// Reads and checks a tune; throws MediaError with the reason when it cannot be played.
std::vector<char> readTune(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (path.empty() || !in)
        throw MediaError("Cannot open the tune \"" + path + "\"");
    const std::streamoff size = in.tellg();
    if (size < 0)
        throw MediaError("Cannot read the tune \"" + path + "\"");
    if (size > kLargestTune)
        throw MediaError("The tune \"" + path + "\" is too large");
    std::vector<char> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(bytes.data(), size))
        throw MediaError("Cannot read the tune \"" + path + "\"");
    // Checked here rather than by FluidSynth, so that opening a tune on the window's thread never
    // waits for the synthesizer's library to load.
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "MThd", 4) != 0)
        throw MediaError("\"" + path + "\" is not a MIDI file");
    if (auto reason = FluidMediaPlayer::checkTune(bytes); !reason.empty())
        throw MediaError("\"" + path + "\": " + reason);
    return bytes;
}

uint32_t bigEndian(const unsigned char* p, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | p[i];
    return value;
}

// Walks one track's events inside [pos, end), counting the notes that sound.
bool checkTrack(const unsigned char* p, size_t pos, size_t end, size_t& notes) {
    auto readNumber = [&](uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (pos >= end)
                return false;
            const unsigned char byte = p[pos++];
            value = (value << 7) | (byte & 0x7F);
            if (!(byte & 0x80))
                return true;
        }
        return false;
    };
    unsigned runningStatus = 0;
    while (pos < end) {
        uint32_t delta = 0;
        if (!readNumber(delta) || pos >= end)
            return false;
        unsigned status = p[pos];
        if (status & 0x80)
            ++pos;
        else if (runningStatus != 0)
            status = runningStatus;
        else
            return false;

        if (status == 0xFF) {
            if (pos >= end)
                return false;
            const unsigned type = p[pos++];
            uint32_t length = 0;
            if (!readNumber(length) || length > end - pos)
                return false;
            pos += length;
            if (type == 0x2F)
                return true;
        } else if (status == 0xF0 || status == 0xF7) {
            uint32_t length = 0;
            if (!readNumber(length) || length > end - pos)
                return false;
            pos += length;
        } else if (status >= 0xF0) {
            return false;
        } else {
            runningStatus = status;
            const unsigned kind = status & 0xF0;
            const size_t count = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            if (end - pos < count)
                return false;
            for (size_t i = 0; i < count; ++i)
                if (p[pos + i] & 0x80)
                    return false;
            if (kind == 0x90 && p[pos + 1] > 0)
                ++notes;
            pos += count;
        }
    }
    return true;
}

// FluidSynth's player lingers for seconds after the last event to let notes fade; the tune itself
// ends with its last tick, as a sequencer's would.
bool tuneEnded(fluid_player_t* player) {
    if (fluid().fluid_player_get_status(player) != FLUID_PLAYER_PLAYING)
        return true;
    // Both counts stay 0 until the first rendered block has read the file.
    const int total = fluid().fluid_player_get_total_ticks(player);
    const int current = fluid().fluid_player_get_current_tick(player);
    return (total > 0 || current > 0) && current >= total;
}

struct FluidDeleter {
    void operator()(fluid_settings_t* p) const { fluid().delete_fluid_settings(p); }
    void operator()(fluid_synth_t* p) const { fluid().delete_fluid_synth(p); }
    void operator()(fluid_player_t* p) const { fluid().delete_fluid_player(p); }
};

} // namespace

// Everything FluidSynth: built on a background thread, then shared by the window's thread, the
// sound device's thread (rendering, which also advances the MIDI player) and the watcher that
// reports the end of a play. One mutex guards it all, and rendering takes it too, so a MIDI player
// is only ever made, rewound or deleted between two rendered blocks. The watcher alone opens and
// closes the sound device, without the mutex, as closing waits for the device's last block: the
// device is open while a tune sounds and a moment after, never while the player stands still.
class FluidMediaPlayer::Engine {
public:
    Engine(std::vector<std::string> drivers, std::string soundFont, std::function<void()> notify)
        : drivers_(std::move(drivers)), soundFont_(std::move(soundFont)), notify_(std::move(notify)) {}

    ~Engine() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable())
            worker_.join();
        // The device stops before anything it renders from goes away.
        closeDevice();
        if (player_)
            fluid().delete_fluid_player(player_);
        if (synth_)
            fluid().delete_fluid_synth(synth_);
        if (settings_)
            fluid().delete_fluid_settings(settings_);
    }

    void open(std::vector<char> tune) {
        std::lock_guard lock(mutex_);
        if (soundFont_.empty())
            throw MediaError("No soundfont found");
        if (load_ == Load::Failed)
            throw MediaError(loadError_);
        closeLocked();
        tune_ = std::move(tune);
        open_ = true;
        startLocked();
    }

    void play() {
        std::lock_guard lock(mutex_);
        if (!open_)
            throw MediaError(kNoDeviceOpen);
        if (playing_)
            return;
        playing_ = true;
        // Before the synthesizer is ready the play waits; the worker starts it as soon as it can.
        if (load_ == Load::Ready)
            startPlayLocked();
        // A sound server may have started, or a card been plugged in, since the last search: the
        // worker looks again while the window goes on. Asked by the play rather than the open, so
        // an open is always followed by a stopped device and a failed search ends the waiting play.
        if (load_ == Load::NoDevice)
            load_ = Load::Loading;
        wake_.notify_all();
    }

    void stop() {
        std::lock_guard lock(mutex_);
        if (!open_)
            throw MediaError(kNoDeviceOpen);
        stopLocked();
    }

    void close() {
        std::lock_guard lock(mutex_);
        closeLocked();
    }

    MediaMode mode() const {
        std::lock_guard lock(mutex_);
        if (!open_)
            return MediaMode::NotReady;
        return playing_ ? MediaMode::Playing : MediaMode::Stopped;
    }

    void preload() {
        std::lock_guard lock(mutex_);
        startLocked();
    }

    bool waitUntilLoaded() {
        std::unique_lock lock(mutex_);
        startLocked();
        loaded_.wait(lock, [this] { return load_ != Load::Loading; });
        return load_ == Load::Ready;
    }

    int deviceSearches() const {
        std::lock_guard lock(mutex_);
        return searches_;
    }

private:
    // NoDevice may change with the next search; Failed (no synthesizer or soundfont) is for good.
    enum class Load { NotStarted, Loading, Ready, NoDevice, Failed };

    static int render(void* data, int length, int nfx, float* fx[], int nout, float* out[]) {
        auto* self = static_cast<Engine*>(data);
        std::lock_guard lock(self->mutex_);
        if (nfx == 0) {
            // No separate effect buffers from the device: reverb and chorus go into the dry mix.
            float* mixed[4] = {out[0], out[1], out[0], out[1]};
            return fluid().fluid_synth_process(self->synth_, length, 4, mixed, nout, out);
        }
        return fluid().fluid_synth_process(self->synth_, length, nfx, fx, nout, out);
    }

    void startLocked() {
        if (load_ != Load::NotStarted)
            return;
        load_ = Load::Loading;
        worker_ = std::thread([this] { run(); });
    }

    void startPlayLocked() {
        if (!player_ || atEnd_) {
            if (player_)
                fluid().delete_fluid_player(player_);
            player_ = fluid().new_fluid_player(synth_);
            if (player_ && fluid().fluid_player_add_mem(player_, tune_.data(), tune_.size()) != FLUID_OK) {
                fluid().delete_fluid_player(player_);
                player_ = nullptr;
            }
            atEnd_ = false;
        }
        if (!player_ || fluid().fluid_player_play(player_) != FLUID_OK)
            return failPlayLocked();
        sounding_ = true;
        playStart_ = Clock::now();
    }

    // A tune the synthesizer cannot play closes the device: the mode becomes "not ready", so the
    // window's loop, which restarts only a stopped tune, does not try it again and again.
    void failPlayLocked() {
        if (player_) {
            fluid().delete_fluid_player(player_);
            player_ = nullptr;
        }
        tune_.clear();
        open_ = false;
        atEnd_ = false;
        sounding_ = false;
        if (playing_) {
            playing_ = false;
            notify_();
        }
    }

    void stopLocked() {
        if (!playing_)
            return;
        if (sounding_) {
            fluid().fluid_player_stop(player_);
            fluid().fluid_synth_all_sounds_off(synth_, -1);
            quietSince_ = Clock::now();
        }
        playing_ = false;
        sounding_ = false;
        notify_();
    }

    void closeLocked() {
        if (!open_)
            return;
        stopLocked();
        if (player_) {
            fluid().delete_fluid_player(player_);
            player_ = nullptr;
        }
        tune_.clear();
        atEnd_ = false;
        open_ = false;
    }

    void fail(std::string reason) {
        std::lock_guard lock(mutex_);
        loadError_ = std::move(reason);
        failLocked(Load::Failed);
    }

    void failLocked(Load outcome) {
        load_ = outcome;
        // The device never opened: the play that waited for it fails, and the mode becomes
        // "not ready" so nobody restarts the tune in a loop.
        if (open_ && playing_) {
            playing_ = false;
            notify_();
        }
        open_ = false;
        tune_.clear();
        loaded_.notify_all();
    }

    bool openDevice() {
        for (const auto& name : drivers_) {
            if (name == kNullDriver) {
                nullQuit_ = false;
                nullDriver_ = std::thread([this] { renderToNothing(); });
                return true;
            }
            lastFluidMessage.clear();
            fluid().fluid_settings_setstr(settings_, "audio.driver", name.c_str());
            driver_ = fluid().new_fluid_audio_driver2(settings_, &Engine::render, this);
            if (driver_)
                return true;
        }
        return false;
    }

    // Only the watcher, or the destructor once the watcher is gone, opens and closes the device.
    void closeDevice() {
        if (driver_) {
            fluid().delete_fluid_audio_driver(driver_);
            driver_ = nullptr;
        }
        nullQuit_ = true;
        if (nullDriver_.joinable())
            nullDriver_.join();
    }

    // A sound device that hears nothing: renders in real time so the tune runs as it would.
    void renderToNothing() {
        constexpr int kFrames = 512;
        std::vector<float> left(kFrames), right(kFrames);
        float* out[2] = {left.data(), right.data()};
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(kFrames) / kSampleRate));
        auto next = Clock::now();
        while (!nullQuit_) {
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            render(this, kFrames, 0, nullptr, 2, out);
            next += period;
            std::this_thread::sleep_until(next);
        }
    }

    void run() {
        if (!synthesizerReady())
            return fail(kNoSynthesizer);
        settings_ = fluid().new_fluid_settings();
        if (!settings_)
            return fail("Cannot create the synthesizer settings");
        configure(settings_, kSampleRate);
        synth_ = fluid().new_fluid_synth(settings_);
        if (!synth_)
            return fail(withReason("Cannot create the synthesizer"));
        if (soundFont_.empty())
            return fail("No soundfont found");
        lastFluidMessage.clear();
        if (fluid().fluid_synth_sfload(synth_, soundFont_.c_str(), 1) == FLUID_FAILED)
            return fail(withReason("Cannot load the soundfont \"" + soundFont_ + "\""));

        std::unique_lock lock(mutex_);
        watch(lock);
    }

    // Finds a sound device for the synthesizer; the play that waited for it starts.
    void search(std::unique_lock<std::mutex>& lock) {
        ++searches_;
        lock.unlock();
        const bool found = openDevice();
        lock.lock();
        // Ending: the destructor closes whatever was opened.
        if (quit_)
            return;
        if (!found) {
            // One search at a time: the next one waits for a play to ask for it.
            failLocked(Load::NoDevice);
            return;
        }
        deviceOpen_ = true;
        quietSince_ = Clock::now();
        load_ = Load::Ready;
        loaded_.notify_all();
        if (open_ && playing_)
            startPlayLocked();
    }

    // The device closed for the quiet opens again for a play; should it be gone meanwhile, the play
    // fails as when no device was found.
    void reopen(std::unique_lock<std::mutex>& lock) {
        lock.unlock();
        const bool found = openDevice();
        lock.lock();
        if (quit_)
            return;
        if (found) {
            deviceOpen_ = true;
            quietSince_ = Clock::now();
            return;
        }
        if (player_) {
            fluid().delete_fluid_player(player_);
            player_ = nullptr;
        }
        sounding_ = false;
        atEnd_ = false;
        failLocked(Load::NoDevice);
    }

    void closeQuietDevice(std::unique_lock<std::mutex>& lock) {
        lock.unlock();
        closeDevice();
        lock.lock();
        deviceOpen_ = false;
    }

    void watch(std::unique_lock<std::mutex>& lock) {
        while (!quit_) {
            if (load_ == Load::Loading) {
                search(lock);
                continue;
            }
            if (load_ != Load::Ready) {
                wake_.wait(lock);
                continue;
            }
            if (!sounding_) {
                if (!deviceOpen_)
                    wake_.wait(lock);
                else if (!wake_.wait_until(lock, quietSince_ + kQuietDevice,
                                           [this] { return quit_ || sounding_; }))
                    closeQuietDevice(lock);
                continue;
            }
            if (!deviceOpen_) {
                // The play may have been stopped while the device opened: looked at afresh.
                reopen(lock);
                continue;
            }
            if (!tuneEnded(player_)) {
                wake_.wait_for(lock, kWatchPeriod);
                continue;
            }
            // FluidSynth could not read the file after all, or it lasts no time at all.
            if (fluid().fluid_player_get_total_ticks(player_) <= 0) {
                failPlayLocked();
                continue;
            }
            if (!atEnd_) {
                fluid().fluid_player_stop(player_);
                atEnd_ = true;
            }
            const auto due = playStart_ + kShortestPlay;
            if (Clock::now() < due) {
                wake_.wait_until(lock, due);
                continue;
            }
            playing_ = false;
            sounding_ = false;
            quietSince_ = Clock::now();
            notify_();
        }
    }

    const std::vector<std::string> drivers_;
    const std::string soundFont_;
    const std::function<void()> notify_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable loaded_;
    std::thread worker_;
    bool quit_ = false;

    Load load_ = Load::NotStarted;
    std::string loadError_;
    int searches_ = 0;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_audio_driver_t* driver_ = nullptr;
    std::thread nullDriver_;
    std::atomic<bool> nullQuit_{false};
    bool deviceOpen_ = false;
    // Since when nothing has sounded on the open device.
    Clock::time_point quietSince_;

    std::vector<char> tune_;
    fluid_player_t* player_ = nullptr;
    bool open_ = false;
    // A play was asked for and has not ended; sounding_ once the MIDI player really runs.
    bool playing_ = false;
    bool sounding_ = false;
    // The last play ran to the end, so the next one starts from the beginning.
    bool atEnd_ = false;
    Clock::time_point playStart_;
};

std::vector<std::string> FluidMediaPlayer::defaultDrivers() {
    return {"pulseaudio", "alsa"};
}

FluidMediaPlayer::FluidMediaPlayer(std::vector<std::string> drivers, std::string soundFont)
    : notifier_(std::make_unique<QObject>()),
      engine_(std::make_unique<Engine>(std::move(drivers), std::move(soundFont), [this] { notifyLater(); })) {
}

// The engine goes first: its threads are joined before the notifier, and with it every queued
// notification, is destroyed.
FluidMediaPlayer::~FluidMediaPlayer() {
    engine_.reset();
}

void FluidMediaPlayer::notifyLater() {
    QMetaObject::invokeMethod(
        notifier_.get(),
        [this] {
            if (auto handler = OnNotify)
                handler();
        },
        Qt::QueuedConnection);
}

void FluidMediaPlayer::Open() {
    auto tune = readTune(FileName);
    engine_->open(std::move(tune));
}

void FluidMediaPlayer::Play() {
    engine_->play();
}
void FluidMediaPlayer::Stop() {
    engine_->stop();
}
void FluidMediaPlayer::Close() {
    engine_->close();
}
MediaMode FluidMediaPlayer::Mode() const {
    return engine_->mode();
}
void FluidMediaPlayer::Preload() {
    engine_->preload();
}
bool FluidMediaPlayer::waitUntilLoaded() {
    return engine_->waitUntilLoaded();
}
int FluidMediaPlayer::deviceSearches() const {
    return engine_->deviceSearches();
}

std::string FluidMediaPlayer::checkTune(const std::vector<char>& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    if (size < 14 || std::memcmp(p, "MThd", 4) != 0)
        return "not a Standard MIDI File";
    const uint32_t headerLength = bigEndian(p + 4, 4);
    const uint32_t format = bigEndian(p + 8, 2);
    const uint32_t tracks = bigEndian(p + 10, 2);
    const uint32_t division = bigEndian(p + 12, 2);
    if (headerLength < 6 || headerLength > size - 8 || format > 2 || tracks == 0 || division == 0)
        return "the tune's header is damaged";

    size_t pos = 8 + headerLength;
    uint32_t found = 0;
    size_t notes = 0;
    while (found < tracks) {
        if (size - pos < 8)
            return "the tune is cut short";
        const uint32_t length = bigEndian(p + pos + 4, 4);
        if (length > size - pos - 8)
            return "the tune is cut short";
        const size_t start = pos + 8;
        // Chunks of other kinds are skipped, as MIDI readers must.
        if (std::memcmp(p + pos, "MTrk", 4) == 0) {
            ++found;
            if (!checkTrack(p, start, start + length, notes))
                return "a track of the tune is damaged";
        }
        pos = start + length;
    }
    if (notes == 0)
        return "the tune has no notes";
    return {};
}

RenderedTune FluidMediaPlayer::renderToBuffer(const std::string& path, const std::string& soundFont,
                                              int sampleRate, double maxSeconds) {
    RenderedTune result;
    result.sampleRate = sampleRate;
    // FluidSynth's own limits for the sample rate.
    if (sampleRate < 8000 || sampleRate > 96000) {
        result.error = "Unsupported sample rate " + std::to_string(sampleRate);
        return result;
    }
    std::vector<char> tune;
    try {
        tune = readTune(path);
    } catch (const MediaError& e) {
        result.error = e.what();
        return result;
    }
    if (!synthesizerReady()) {
        result.error = kNoSynthesizer;
        return result;
    }
    std::unique_ptr<fluid_settings_t, FluidDeleter> settings(fluid().new_fluid_settings());
    if (!settings) {
        result.error = "Cannot create the synthesizer settings";
        return result;
    }
    configure(settings.get(), sampleRate);
    std::unique_ptr<fluid_synth_t, FluidDeleter> synth(fluid().new_fluid_synth(settings.get()));
    if (!synth) {
        result.error = withReason("Cannot create the synthesizer");
        return result;
    }
    if (soundFont.empty() || fluid().fluid_synth_sfload(synth.get(), soundFont.c_str(), 1) == FLUID_FAILED) {
        result.error = withReason("Cannot load the soundfont \"" + soundFont + "\"");
        return result;
    }
    std::unique_ptr<fluid_player_t, FluidDeleter> player(fluid().new_fluid_player(synth.get()));
    if (!player || fluid().fluid_player_add_mem(player.get(), tune.data(), tune.size()) != FLUID_OK ||
        fluid().fluid_player_play(player.get()) != FLUID_OK) {
        result.error = withReason("Cannot play the tune");
        return result;
    }
    constexpr int kFrames = 512;
    const double limit = std::max(0.0, maxSeconds) * sampleRate;
    size_t frames = 0;
    while (!tuneEnded(player.get()) && frames < limit) {
        result.samples.resize((frames + kFrames) * 2);
        int16_t* block = result.samples.data() + frames * 2;
        fluid().fluid_synth_write_s16(synth.get(), kFrames, block, 0, 2, block, 1, 2);
        frames += kFrames;
    }
    return result;
}
