// Timings of the board model's two heavy operations; both run inside one input event.
#include "puzzle/tpuzzle.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

void BM_Scramble20x20(benchmark::State& state) {
    TPuzzle puzzle(20, 20);
    std::vector<uint8_t> pixels(1920 * 1080 * 3, 128);
    puzzle.SeedRandom(1765000000);
    puzzle.Layout(PictureView{1920, 1080, pixels.data(), 1920 * 3}, 3);
    for (auto _ : state) {
        puzzle.Scramble();
        benchmark::DoNotOptimize(puzzle.GapCol());
    }
}
BENCHMARK(BM_Scramble20x20)->Unit(benchmark::kMicrosecond);

// Layout of a full-HD picture, bevels included. The bevels pile up on the one buffer across
// iterations; the work per run does not depend on the pixel values.
void BM_Layout1920x1080(benchmark::State& state) {
    const auto size = static_cast<int32_t>(state.range(0));
    TPuzzle puzzle(size, size);
    std::vector<uint8_t> pixels(1920 * 1080 * 3, 128);
    const PictureView picture{1920, 1080, pixels.data(), 1920 * 3};
    puzzle.SeedRandom(1765000000);
    for (auto _ : state) {
        puzzle.Layout(picture, 3);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Layout1920x1080)->Arg(4)->Arg(20)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
