// Painting the board from the picture and the model, and the animated slide of a line of tiles.
#include "main/boardcanvas.h"
#include "main/boardview.h"
#include "main/formmain.h"
#include "game/slideplan.h"
#include "game/clock.h"
#include "platform/systemcolors.h"
#include "game/wavesounds.h"

#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <algorithm>

namespace {

QRect ToQRect(const TRect& r) {
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

} // namespace

const QImage* TFormMain::StoneTexture() {
    if (!stoneTexture) {
        QImage stone(QStringLiteral(":/stone.bmp"), "BMP");
        stoneTexture = std::make_unique<QImage>(stone.convertToFormat(QImage::Format_RGB32));
    }
    return stoneTexture.get();
}

void TFormMain::DrawBoard() {
    Board->update();
}

void TFormMain::FormPaint(QPainter& painter, const QRect& rect) {
    // What no tile covers shows the background: the gap, hidden cells, the picture's last pixels
    // that make no whole tile, the part of the line's cell a slide has left, and a board without
    // a picture.
    QRegion uncovered(rect);
    if (PictureBitmap) {
        const PictureView view = PictureViewOf();
        PainterCanvas canvas(painter, *PictureBitmap, StoneTexture(), stretchedStone);
        for (int32_t row = 0; row < Puzzle->Rows(); ++row) {
            for (int32_t col = 0; col < Puzzle->Cols(); ++col) {
                TTombol tile = Puzzle->Tile(col, row);
                if (slidingLine && std::find(slidingLine->Cells.begin(), slidingLine->Cells.end(),
                                             CellPos{col, row}) != slidingLine->Cells.end())
                    tile.Dest = ShiftToward(tile.Dest, slidingLine->Direction, slidingLine->Offset);
                const QRect dest = ToQRect(tile.Dest);
                if (!tile.Visible || !dest.intersects(rect))
                    continue;
                tile.Draw(canvas, &view);
                uncovered -= dest;
            }
        }
    }
    const QColor background = colorFromCardValue(BackColor);
    for (const QRect& part : uncovered)
        painter.fillRect(part, background);
    // Queued, so this paint is on screen before what waits for it begins.
    if (afterBoardPainted)
        QMetaObject::invokeMethod(
            this, [this] { RunAfterBoardPainted(); }, Qt::QueuedConnection);
}

void TFormMain::FormResize() {
    if (isVisible() && Puzzle->Cols() != 0 && Puzzle->Rows() != 0)
        update();
}

void TFormMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
    PlaceAgainOnceTheFrameIsKnown();
}

void TFormMain::SlideTiles(int32_t col, int32_t row, int32_t cellCol, int32_t cellRow) {
    (void)col;
    (void)row;
    const int32_t gapCol = Puzzle->GapCol();
    const int32_t gapRow = Puzzle->GapRow();
    const SlidePlan plan = PlanSlide(gapCol, gapRow, Puzzle->Cols(), Puzzle->Rows(), cellCol, cellRow);
    if (plan.Direction == SlideDirection::None)
        return;
    for (const CellPos& cell : plan.Cells)
        if (Puzzle->Tile(cell.Col, cell.Row).Number == -1)
            return;

    // Without a picture there is nothing to animate; the moves still count.
    int32_t tileSize = 0;
    if (PictureBitmap)
        tileSize = plan.Vertical() ? PictureBitmap->height() / Puzzle->Rows()
                                   : PictureBitmap->width() / Puzzle->Cols();
    const int32_t step = SlideStep(tileSize);
    const TRect target = Puzzle->Tile(cellCol, cellRow).Dest;
    const TRect lineStart = Puzzle->Tile(plan.Cells.front().Col, plan.Cells.front().Row).Dest;

    // Each frame paints the line shifted a step further, straight from the picture; the part of
    // the target cell it has left shows the background.
    slidingLine = SlidingLine{plan.Direction, plan.Cells, 0};
    for (const int32_t s : FrameOffsets(tileSize)) {
        slidingLine->Offset = s;
        const int32_t lead = LeadEdge(ShiftToward(lineStart, plan.Direction, s), plan.Direction);
        Board->repaint(ToQRect(FrameRect(plan.Direction, target, lead, step)));
        clock.sleepMilliseconds(3);
    }
    slidingLine.reset();

    bool moved = false;
    for (std::size_t i = 0; i < plan.Cells.size(); ++i) {
        switch (plan.Direction) {
        case SlideDirection::Up:
            moved = Puzzle->MoveGapDown();
            break;
        case SlideDirection::Down:
            moved = Puzzle->MoveGapUp();
            break;
        case SlideDirection::Left:
            moved = Puzzle->MoveGapRight();
            break;
        case SlideDirection::Right:
            moved = Puzzle->MoveGapLeft();
            break;
        case SlideDirection::None:
            break;
        }
    }

    if (PictureBitmap) {
        QRect line;
        for (const CellPos& cell : RedrawOrder(plan, gapCol, gapRow))
            line |= ToQRect(LineCellRect(plan.Direction, Puzzle->Tile(cell.Col, cell.Row).Dest, step));
        // One paint of the whole line shows the same pixels as one per cell, in one trip to the screen.
        Board->repaint(line);
    }

    if (!moved)
        return;
    Idle = Puzzle->IsSolved();
    if (!Idle) {
        if (SoundOn && !ClickFile.empty())
            sounds.playFile(ClickFile);
        return;
    }
    if (SoundOn) {
        sounds.playEvent("SystemStart");
        laidOutCells.clear();
        int32_t counter = 1;
        for (int32_t r = 0; r < Puzzle->Rows(); ++r) {
            for (int32_t c = 0; c < Puzzle->Cols(); ++c) {
                TTombol& tile = Puzzle->Tile(c, r);
                laidOutCells.push_back({tile.Number, tile.Visible});
                tile.Number = counter++;
                tile.Visible = true;
            }
        }
        DrawBoard();
    }
    PuzzleSolved();
}
