// The animated slide of a line of tiles toward the gap, and what a move that solves the board does.
#include "game/cardgame.h"
#include "game/clock.h"
#include "game/wavesounds.h"

#include <algorithm>

void CardGame::SlideTiles(int32_t col, int32_t row, int32_t cellCol, int32_t cellRow) {
    (void)col;
    (void)row;
    const int32_t gapCol = Puzzle.GapCol();
    const int32_t gapRow = Puzzle.GapRow();
    const SlidePlan plan = PlanSlide(gapCol, gapRow, Puzzle.Cols(), Puzzle.Rows(), cellCol, cellRow);
    if (plan.Direction == SlideDirection::None)
        return;
    for (const CellPos& cell : plan.Cells)
        if (Puzzle.Tile(cell.Col, cell.Row).Number == -1)
            return;

    // Without a picture there is nothing to animate; the moves still count.
    int32_t tileSize = 0;
    if (PictureBitmap)
        tileSize = plan.Vertical() ? PictureBitmap->Height / Puzzle.Rows() : PictureBitmap->Width / Puzzle.Cols();
    const int32_t step = SlideStep(tileSize);
    const TRect target = Puzzle.Tile(cellCol, cellRow).Dest;
    const TRect lineStart = Puzzle.Tile(plan.Cells.front().Col, plan.Cells.front().Row).Dest;

    // Each frame paints the line shifted a step further, straight from the picture; the part of
    // the target cell it has left shows the background.
    slidingLine = SlidingLine{plan.Direction, plan.Cells, 0};
    for (const int32_t s : FrameOffsets(tileSize)) {
        slidingLine->Offset = s;
        const int32_t lead = LeadEdge(ShiftToward(lineStart, plan.Direction, s), plan.Direction);
        frontEnd.RepaintBoardNow(FrameRect(plan.Direction, target, lead, step));
        clock.sleepMilliseconds(3);
    }
    slidingLine.reset();

    bool moved = false;
    for (std::size_t i = 0; i < plan.Cells.size(); ++i) {
        switch (plan.Direction) {
        case SlideDirection::Up:
            moved = Puzzle.MoveGapDown();
            break;
        case SlideDirection::Down:
            moved = Puzzle.MoveGapUp();
            break;
        case SlideDirection::Left:
            moved = Puzzle.MoveGapRight();
            break;
        case SlideDirection::Right:
            moved = Puzzle.MoveGapLeft();
            break;
        case SlideDirection::None:
            break;
        }
    }

    if (PictureBitmap) {
        // One paint of the whole line shows the same pixels as one per cell, in one trip to the screen.
        TRect line{};
        bool first = true;
        for (const CellPos& cell : RedrawOrder(plan, gapCol, gapRow)) {
            const TRect r = LineCellRect(plan.Direction, Puzzle.Tile(cell.Col, cell.Row).Dest, step);
            if (r.Width() <= 0 || r.Height() <= 0)
                continue;
            if (first) {
                line = r;
                first = false;
            } else {
                line = TRect{std::min(line.Left, r.Left), std::min(line.Top, r.Top), std::max(line.Right, r.Right),
                             std::max(line.Bottom, r.Bottom)};
            }
        }
        if (!first)
            frontEnd.RepaintBoardNow(line);
    }

    if (!moved)
        return;
    Idle = Puzzle.IsSolved();
    if (!Idle) {
        if (SoundOn && !ClickFile.empty())
            sounds.playFile(ClickFile);
        return;
    }
    if (SoundOn) {
        sounds.playEvent("SystemStart");
        ShowTheWholePicture();
        frontEnd.InvalidateBoard();
    }
    PuzzleSolved();
}

void CardGame::ShowTheWholePicture() {
    laidOutCells.clear();
    int32_t counter = 1;
    for (int32_t r = 0; r < Puzzle.Rows(); ++r) {
        for (int32_t c = 0; c < Puzzle.Cols(); ++c) {
            TTombol& tile = Puzzle.Tile(c, r);
            laidOutCells.push_back({tile.Number, tile.Visible});
            tile.Number = counter++;
            tile.Visible = true;
        }
    }
}

void CardGame::RestoreLaidOutCells() {
    if (laidOutCells.empty())
        return;
    std::size_t i = 0;
    for (int32_t r = 0; r < Puzzle.Rows(); ++r) {
        for (int32_t c = 0; c < Puzzle.Cols(); ++c) {
            TTombol& tile = Puzzle.Tile(c, r);
            tile.Number = laidOutCells[i].Number;
            tile.Visible = laidOutCells[i].Visible;
            ++i;
        }
    }
    laidOutCells.clear();
}
