// Start-up cost of the tune player: synthesizer, soundfont and sound device, and the memory they add.
#include "sound/fluidmediaplayer.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// A one-second tune: four quarter-second piano notes at 120 beats a minute.
std::string writeTune() {
    const unsigned char bytes[] = {'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,    0,    0,    1,
                                   0x01, 0xE0, 'M',  'T',  'r',  'k',  0,    0,    0,    0x32, 0x00, 0xFF,
                                   0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xC0, 0x00, 0x00, 0x90, 0x3C, 0x70,
                                   0x81, 0x70, 0x80, 0x3C, 0x00, 0x00, 0x90, 0x40, 0x70, 0x81, 0x70, 0x80,
                                   0x40, 0x00, 0x00, 0x90, 0x44, 0x70, 0x81, 0x70, 0x80, 0x44, 0x00, 0x00,
                                   0x90, 0x48, 0x70, 0x81, 0x70, 0x80, 0x48, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    const std::string path = "/tmp/tilvaro-sound-bench-" + std::to_string(getpid()) + ".mid";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return path;
}

const std::string& tunePath() {
    static const std::string path = writeTune();
    return path;
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

// Everything the background start does: synthesizer, soundfont, a sound device that hears nothing.
void BM_PlayerStart(benchmark::State& state) {
    const auto soundFont = findSoundFont();
    for (auto _ : state) {
        auto player = std::make_unique<FluidMediaPlayer>(
            std::vector<std::string>{FluidMediaPlayer::kNullDriver}, soundFont);
        player->Preload();
        if (!player->waitUntilLoaded())
            state.SkipWithError("the player did not start");
        state.PauseTiming();
        player.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlayerStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The same with the desktop's drivers, PulseAudio then ALSA: on a machine without a sound server
// this is what a failed start costs, in the background.
void BM_PlayerStartDesktopDrivers(benchmark::State& state) {
    const auto soundFont = findSoundFont();
    for (auto _ : state) {
        auto player = std::make_unique<FluidMediaPlayer>(FluidMediaPlayer::defaultDrivers(), soundFont);
        player->Preload();
        benchmark::DoNotOptimize(player->waitUntilLoaded());
        state.PauseTiming();
        player.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlayerStartDesktopDrivers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// What the window's thread pays to ask for the start: making the player and Preload.
void BM_PreloadOnTheWindowThread(benchmark::State& state) {
    const auto soundFont = findSoundFont();
    for (auto _ : state) {
        auto player = std::make_unique<FluidMediaPlayer>(
            std::vector<std::string>{FluidMediaPlayer::kNullDriver}, soundFont);
        player->Preload();
        state.PauseTiming();
        player.reset();
        state.ResumeTiming();
    }
}
// Each iteration waits, untimed, for the start it asked for, so the count is kept small.
BENCHMARK(BM_PreloadOnTheWindowThread)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(20);

// Open and Play of a started player: the window's StartMusic on every loop of the tune.
void BM_OpenAndPlay(benchmark::State& state) {
    FluidMediaPlayer player({FluidMediaPlayer::kNullDriver}, findSoundFont());
    player.FileName = tunePath();
    player.waitUntilLoaded();
    for (auto _ : state) {
        player.Open();
        player.Play();
    }
    player.Close();
}
BENCHMARK(BM_OpenAndPlay)->Unit(benchmark::kMicrosecond);

// A one-second tune rendered to a buffer, soundfont loading included.
void BM_RenderOneSecondTune(benchmark::State& state) {
    const auto soundFont = findSoundFont();
    for (auto _ : state) {
        auto tune = FluidMediaPlayer::renderToBuffer(tunePath(), soundFont);
        if (!tune.error.empty())
            state.SkipWithError(tune.error.c_str());
        benchmark::DoNotOptimize(tune.samples.data());
    }
}
BENCHMARK(BM_RenderOneSecondTune)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Memory first, in a fresh process, so the high-water mark belongs to the player alone.
    const long rssBefore = statusKb("VmRSS");
    const long peakBefore = statusKb("VmHWM");
    long rssLoaded = 0;
    {
        FluidMediaPlayer player({FluidMediaPlayer::kNullDriver}, findSoundFont());
        player.waitUntilLoaded();
        rssLoaded = statusKb("VmRSS");
    }
    const long peakAfter = statusKb("VmHWM");
    benchmark::AddCustomContext("soundfont", findSoundFont());
    benchmark::AddCustomContext("rss_added_by_started_player_kB", std::to_string(rssLoaded - rssBefore));
    benchmark::AddCustomContext("peak_rss_added_kB", std::to_string(peakAfter - peakBefore));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(tunePath().c_str());
    return 0;
}
