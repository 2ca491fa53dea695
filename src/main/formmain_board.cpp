// Composing the board in its back buffer, painting it, and the animated slide of a line of tiles.
#include "main/boardcanvas.h"
#include "main/boardview.h"
#include "main/formmain.h"
#include "main/slideplan.h"
#include "platform/clock.h"
#include "platform/systemcolors.h"
#include "platform/wavesounds.h"

#include <QPainter>
#include <QResizeEvent>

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
    if (!BoardBitmap)
        return;
    BoardBitmap->fill(colorFromCardValue(BackColor));
    if (PictureBitmap)
        DrawCells(*BoardBitmap, *PictureBitmap, StoneTexture(), *Puzzle);
}

void TFormMain::FormPaint(QPainter& painter, const QRect& rect) {
    if (!BoardBitmap) {
        painter.fillRect(rect, colorFromCardValue(BackColor));
        return;
    }
    const QRect part = rect & BoardBitmap->rect();
    if (!part.isEmpty())
        painter.drawImage(part.topLeft(), *BoardBitmap, part);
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
    const PictureView view = PictureViewOf();
    const PictureView* picture = PictureBitmap ? &view : nullptr;

    if (BoardBitmap) {
        // The background is one colour: the cell the line slides into is filled with it anew each
        // frame rather than restored from a copy of a whole board of it.
        const QRgb background = colorFromCardValue(BackColor).rgb();
        BoardCanvas canvas(*BoardBitmap, PictureBitmap.get(), StoneTexture());
        for (const int32_t s : FrameOffsets(tileSize)) {
            int32_t lead = 0;
            for (std::size_t i = 0; i < plan.Cells.size(); ++i) {
                TTombol& tile = Puzzle->Tile(plan.Cells[i].Col, plan.Cells[i].Row);
                const TRect home = tile.Dest;
                tile.Dest = ShiftToward(home, plan.Direction, s);
                tile.Draw(canvas, picture);
                if (i == 0)
                    lead = LeadEdge(tile.Dest, plan.Direction);
                tile.Dest = home;
            }
            Board->repaint(ToQRect(FrameRect(plan.Direction, target, lead, step)));
            FillImageRect(*BoardBitmap, target, background);
            clock.sleepMilliseconds(3);
        }
    }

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

    if (BoardBitmap) {
        BoardCanvas canvas(*BoardBitmap, PictureBitmap.get(), StoneTexture());
        QRect line;
        for (const CellPos& cell : RedrawOrder(plan, gapCol, gapRow)) {
            const TTombol& tile = Puzzle->Tile(cell.Col, cell.Row);
            tile.Draw(canvas, picture);
            line |= ToQRect(LineCellRect(plan.Direction, tile.Dest, step));
        }
        // One copy of the whole line shows the same pixels as a copy per cell, in one trip to the screen.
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
        Board->update();
    }
    PuzzleSolved();
}
