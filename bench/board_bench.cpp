// One frame of the slide animation, off screen, as the game window paints it: the moving line
// painted from the 32-bit picture through a painter onto a 32-bit image that stands in for the
// window's backing store, the part of the target cell the line has left filled with the background.
#include "frontends/qt/board/boardcanvas.h"
#include "game/slideplan.h"
#include "puzzle/tpuzzle.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

struct Scene {
    explicit Scene(int32_t size) : puzzle(0, 0) {
        picture = QImage(1920, 1080, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                row[x] = qRgb((x * 7 + y * 13) & 0xFF, (x * 3) & 0xFF, (y * 5) & 0xFF);
        }
        view = ViewOfPicture(picture);
        puzzle.SetSize(size, size);
        puzzle.Layout(view, 1);
        window = QImage(picture.size(), QImage::Format_RGB32);
        window.fill(Qt::gray);
        // The longest line: the whole bottom row slides right toward a gap in the last column.
        plan = PlanSlide(puzzle.GapCol(), puzzle.GapRow(), size, size, 0, puzzle.GapRow());
    }

    QImage picture;
    PictureView view;
    TPuzzle puzzle;
    QImage window;
    SlidePlan plan;
};

void BM_SlideFrame(benchmark::State& state) {
    Scene scene(static_cast<int32_t>(state.range(0)));
    const TRect target = scene.puzzle.Tile(scene.plan.Cells.back().Col, scene.plan.Cells.back().Row).Dest;
    const int32_t tileSize = scene.picture.width() / scene.puzzle.Cols();
    const std::vector<int32_t> offsets = FrameOffsets(tileSize);
    std::size_t frame = 0;
    GamePicture stretchedStone;
    for (auto _ : state) {
        const int32_t s = offsets[frame++ % offsets.size()];
        QPainter painter(&scene.window);
        PainterCanvas canvas(painter, scene.picture, nullptr, stretchedStone);
        painter.fillRect(target.Left, target.Top, s, target.Height(), Qt::gray);
        for (const CellPos& cell : scene.plan.Cells) {
            TTombol tile = scene.puzzle.Tile(cell.Col, cell.Row);
            tile.Dest = ShiftToward(tile.Dest, scene.plan.Direction, s);
            tile.Draw(canvas, &scene.view);
        }
        painter.end();
        benchmark::ClobberMemory();
    }
    state.counters["tiles"] = static_cast<double>(scene.plan.Cells.size());
}

} // namespace

BENCHMARK(BM_SlideFrame)->Arg(4)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
