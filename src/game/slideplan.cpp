// Which tiles a slide moves, in which direction, and the rectangles of its animation frames.
#include "game/slideplan.h"

#include <algorithm>

// Works out a slide as plain arithmetic, with no state between calls. PlanSlide chooses the
// direction and the tiles, and the other functions take that direction or plan. For a frame, an
// offset from FrameOffsets goes through ShiftToward, LeadEdge reads the front of the shifted tile,
// and FrameRect spans from there past the target. LineCellRect and RedrawOrder serve the redraw
// after the last frame.
SlidePlan PlanSlide(int32_t gapCol, int32_t gapRow, int32_t cols, int32_t rows, int32_t cellCol,
                    int32_t cellRow) {
    SlidePlan plan;
    // The strict comparison with the gap makes the gap itself fail all four branches, leaving None
    // and no cells. Gap (1,0) and target (1,2) on 4 rows give Up with (1,1), (1,2).
    if (cellCol == gapCol && gapRow < cellRow && cellRow < rows) {
        plan.Direction = SlideDirection::Up;
        for (int32_t r = gapRow + 1; r <= cellRow; ++r)
            plan.Cells.push_back({cellCol, r});
    } else if (cellCol == gapCol && 0 <= cellRow && cellRow < gapRow) {
        plan.Direction = SlideDirection::Down;
        // Counts away from the gap to keep its neighbour first: gap row 3 and target row 1 give
        // rows 2, 1.
        for (int32_t r = gapRow - 1; r >= cellRow; --r)
            plan.Cells.push_back({cellCol, r});
    } else if (cellRow == gapRow && gapCol < cellCol && cellCol < cols) {
        plan.Direction = SlideDirection::Left;
        for (int32_t c = gapCol + 1; c <= cellCol; ++c)
            plan.Cells.push_back({c, cellRow});
    } else if (cellRow == gapRow && 0 <= cellCol && cellCol < gapCol) {
        plan.Direction = SlideDirection::Right;
        for (int32_t c = gapCol - 1; c >= cellCol; --c)
            plan.Cells.push_back({c, cellRow});
    }
    return plan;
}

int32_t SlideStep(int32_t tileSize) {
    // The minimum of 1 also keeps the loop in FrameOffsets advancing.
    return std::max(1, tileSize / 15);
}

std::vector<int32_t> FrameOffsets(int32_t tileSize) {
    std::vector<int32_t> offsets;
    const int32_t step = SlideStep(tileSize);
    // The full tile size is never an offset: 100 pixels in steps of 6 end at 96, so the last 4 are
    // left to the final redraw. A size of 0 or less gives no frames.
    for (int32_t s = 0; s < tileSize; s += step)
        offsets.push_back(s);
    return offsets;
}

TRect ShiftToward(const TRect& rect, SlideDirection direction, int32_t offset) {
    TRect r = rect;
    switch (direction) {
    case SlideDirection::Up:
        r.Top -= offset;
        r.Bottom -= offset;
        break;
    case SlideDirection::Down:
        r.Top += offset;
        r.Bottom += offset;
        break;
    case SlideDirection::Left:
        r.Left -= offset;
        r.Right -= offset;
        break;
    case SlideDirection::Right:
        r.Left += offset;
        r.Right += offset;
        break;
    case SlideDirection::None:
        break;
    }
    return r;
}

int32_t LeadEdge(const TRect& shifted, SlideDirection direction) {
    switch (direction) {
    case SlideDirection::Up:
        return shifted.Top;
    case SlideDirection::Down:
        return shifted.Bottom;
    case SlideDirection::Left:
        return shifted.Left;
    case SlideDirection::Right:
        return shifted.Right;
    case SlideDirection::None:
        break;
    }
    return 0;
}

TRect FrameRect(SlideDirection direction, const TRect& target, int32_t leadEdge, int32_t step) {
    switch (direction) {
    case SlideDirection::Up:
        // With target rows 200 to 300, lead edge 94 and step 6, this covers 94 to 306.
        return {target.Left, leadEdge, target.Right, target.Bottom + step};
    case SlideDirection::Down:
        return {target.Left, target.Top - step, target.Right, leadEdge};
    case SlideDirection::Left:
        return {leadEdge, target.Top, target.Right + step, target.Bottom};
    case SlideDirection::Right:
        return {target.Left - step, target.Top, leadEdge, target.Bottom};
    case SlideDirection::None:
        break;
    }
    return {};
}

TRect LineCellRect(SlideDirection direction, const TRect& dest, int32_t step) {
    // The extra strip lies above or to the left, whichever way the line moves.
    if (direction == SlideDirection::Up || direction == SlideDirection::Down)
        return {dest.Left, dest.Top - step, dest.Right, dest.Bottom};
    return {dest.Left - step, dest.Top, dest.Right, dest.Bottom};
}

std::vector<CellPos> RedrawOrder(const SlidePlan& plan, int32_t gapCol, int32_t gapRow) {
    std::vector<CellPos> cells = plan.Cells;
    // Without a slide the gap is not added, so nothing is redrawn.
    if (cells.empty())
        return cells;
    cells.push_back({gapCol, gapRow});
    // The cells share one row or column, so this orders them along the line; Down and Right plans
    // come out reversed.
    std::sort(cells.begin(), cells.end(), [](const CellPos& a, const CellPos& b) {
        return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col;
    });
    return cells;
}
