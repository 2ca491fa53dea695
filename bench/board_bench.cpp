// One frame of the slide animation, off screen: the moving line drawn into the board's back
// buffer and the target cell restored from the empty board.
#include "main/boardcanvas.h"
#include "main/slideplan.h"
#include "puzzle/tpuzzle.h"

#include <QImage>
#include <benchmark/benchmark.h>

namespace {

struct Scene {
    explicit Scene(int32_t size) : puzzle(0, 0) {
        picture = QImage(1920, 1080, QImage::Format_RGB888);
        for (int y = 0; y < picture.height(); ++y) {
            uchar* row = picture.scanLine(y);
            for (int x = 0; x < picture.width() * 3; ++x)
                row[x] = static_cast<uchar>((x * 7 + y * 13) & 0xFF);
        }
        view = {picture.width(), picture.height(), picture.bits(), picture.bytesPerLine()};
        puzzle.SetSize(size, size);
        puzzle.Layout(view, 1);
        board = QImage(picture.size(), QImage::Format_RGB32);
        board.fill(Qt::gray);
        // The longest line: the whole bottom row slides right toward a gap in the last column.
        plan = PlanSlide(puzzle.GapCol(), puzzle.GapRow(), size, size, 0, puzzle.GapRow());
    }

    QImage picture;
    PictureView view;
    TPuzzle puzzle;
    QImage board;
    SlidePlan plan;
};

void BM_SlideFrame(benchmark::State& state) {
    Scene scene(static_cast<int32_t>(state.range(0)));
    const TRect target = scene.puzzle.Tile(scene.plan.Cells.back().Col, scene.plan.Cells.back().Row).Dest;
    const int32_t tileSize = scene.picture.width() / scene.puzzle.Cols();
    const std::vector<int32_t> offsets = FrameOffsets(tileSize);
    BoardCanvas canvas(scene.board, &scene.picture, nullptr);
    std::size_t frame = 0;
    for (auto _ : state) {
        const int32_t s = offsets[frame++ % offsets.size()];
        for (const CellPos& cell : scene.plan.Cells) {
            TTombol& tile = scene.puzzle.Tile(cell.Col, cell.Row);
            const TRect home = tile.Dest;
            tile.Dest = ShiftToward(home, scene.plan.Direction, s);
            tile.Draw(canvas, &scene.view);
            tile.Dest = home;
        }
        FillImageRect(scene.board, target, qRgb(128, 128, 128));
        benchmark::ClobberMemory();
    }
    state.counters["tiles"] = static_cast<double>(scene.plan.Cells.size());
}

} // namespace

BENCHMARK(BM_SlideFrame)->Arg(4)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
