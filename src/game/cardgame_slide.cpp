// The animated slide of a line of tiles toward the gap, and what a move that solves the board does.
#include "game/cardgame.h"
#include "game/wavesounds.h"

#include <algorithm>

namespace {

// The pause between a slide's frames, and after the last before the tiles come to rest.
constexpr uint32_t kBeat = 3;

} // namespace

void CardGame::SlideTiles(int32_t col, int32_t row, int32_t cellCol, int32_t cellRow) {
    (void)col;
    (void)row;
    if (slide)
        return;
    const int32_t gapCol = Puzzle.GapCol();
    const int32_t gapRow = Puzzle.GapRow();
    SlidePlan plan = PlanSlide(gapCol, gapRow, Puzzle.Cols(), Puzzle.Rows(), cellCol, cellRow);
    if (plan.Direction == SlideDirection::None)
        return;
    for (const CellPos& cell : plan.Cells)
        if (Puzzle.Tile(cell.Col, cell.Row).Number == -1)
            return;

    // Without a picture there is nothing to animate; the moves still count.
    int32_t tileSize = 0;
    if (PictureBitmap)
        tileSize =
            plan.Vertical() ? PictureBitmap->Height / Puzzle.Rows() : PictureBitmap->Width / Puzzle.Cols();
    Slide next;
    next.GapCol = gapCol;
    next.GapRow = gapRow;
    next.Step = SlideStep(tileSize);
    next.Target = Puzzle.Tile(cellCol, cellRow).Dest;
    next.LineStart = Puzzle.Tile(plan.Cells.front().Col, plan.Cells.front().Row).Dest;
    next.Offsets = PictureBitmap ? FrameOffsets(tileSize) : std::vector<int32_t>{};
    next.Plan = std::move(plan);
    next.Started = Now();
    slide = std::move(next);
    if (slide->Offsets.empty()) {
        FinishSlide();
        return;
    }
    PaintFrame();
    frontEnd.RequestBeat(kBeat);
}

void CardGame::Beat() {
    if (!slide)
        return;
    ++slide->Frame;
    if (slide->Frame >= slide->Offsets.size()) {
        FinishSlide();
        return;
    }
    PaintFrame();
    // Frame k is due k beats after the slide began, so a slow paint takes from the pause, not
    // from the pace.
    const uint32_t due = slide->Started + kBeat * static_cast<uint32_t>(slide->Frame + 1);
    const uint32_t now = Now();
    const auto ahead = static_cast<int32_t>(due - now);
    frontEnd.RequestBeat(ahead > 0 ? std::min<uint32_t>(static_cast<uint32_t>(ahead), kBeat) : 0);
}

void CardGame::PaintFrame() {
    // The frame paints the line shifted a step further, straight from the picture; the part of
    // the target cell it has left shows the background.
    const int32_t s = slide->Offsets[slide->Frame];
    const int32_t lead =
        LeadEdge(ShiftToward(slide->LineStart, slide->Plan.Direction, s), slide->Plan.Direction);
    frontEnd.RepaintBoardNow(FrameRect(slide->Plan.Direction, slide->Target, lead, slide->Step));
}

void CardGame::FinishSlide() {
    const Slide done = std::move(*slide);
    slide.reset();

    bool moved = false;
    for (std::size_t i = 0; i < done.Plan.Cells.size(); ++i) {
        switch (done.Plan.Direction) {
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
        for (const CellPos& cell : RedrawOrder(done.Plan, done.GapCol, done.GapRow)) {
            const TRect r =
                LineCellRect(done.Plan.Direction, Puzzle.Tile(cell.Col, cell.Row).Dest, done.Step);
            if (r.Width() <= 0 || r.Height() <= 0)
                continue;
            if (first) {
                line = r;
                first = false;
            } else {
                line = TRect{std::min(line.Left, r.Left), std::min(line.Top, r.Top),
                             std::max(line.Right, r.Right), std::max(line.Bottom, r.Bottom)};
            }
        }
        if (!first)
            frontEnd.RepaintBoardNow(line);
    }

    if (moved) {
        Idle = Puzzle.IsSolved();
        if (!Idle) {
            if (SoundOn && !ClickFile.empty())
                sounds.playFile(ClickFile);
        } else {
            if (SoundOn) {
                sounds.playEvent("SystemStart");
                ShowTheWholePicture();
                frontEnd.InvalidateBoard();
            }
            PuzzleSolved();
        }
    }
    if (done.KeyArrived)
        keyBacklog.Handled(*done.KeyArrived, Now());
    TakePendingInput();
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
