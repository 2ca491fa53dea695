// Which tiles a slide moves, in which direction, and the rectangles of its animation frames.
#pragma once

#include "puzzle/trect.h"

#include <cstdint>
#include <vector>

enum class SlideDirection { None, Up, Down, Left, Right };

struct CellPos {
    int32_t Col = 0;
    int32_t Row = 0;
    bool operator==(const CellPos&) const = default;
};

struct SlidePlan {
    SlideDirection Direction = SlideDirection::None;
    // From the gap's neighbour out to the target cell.
    std::vector<CellPos> Cells;

    bool Vertical() const { return Direction == SlideDirection::Up || Direction == SlideDirection::Down; }
};

// The tiles between the gap and the target move one cell toward the gap; a target outside
// the gap's row and column, outside the board, or the gap itself gives no plan.
SlidePlan PlanSlide(int32_t gapCol, int32_t gapRow, int32_t cols, int32_t rows, int32_t cellCol,
                    int32_t cellRow);

// A fifteenth of a tile, but at least one pixel so that small tiles still arrive.
int32_t SlideStep(int32_t tileSize);

// The offsets of the frames: 0, Step, 2 Step, ... while below the tile size.
std::vector<int32_t> FrameOffsets(int32_t tileSize);

// rect moved by offset toward the gap.
TRect ShiftToward(const TRect& rect, SlideDirection direction, int32_t offset);

// The edge of a shifted tile on the gap's side.
int32_t LeadEdge(const TRect& shifted, SlideDirection direction);

// What one frame puts on screen: the moving line from its lead edge to Step pixels past the target.
TRect FrameRect(SlideDirection direction, const TRect& target, int32_t leadEdge, int32_t step);

// What the final redraw of one cell puts on screen: the cell plus Step pixels before it.
TRect LineCellRect(SlideDirection direction, const TRect& dest, int32_t step);

// The cells from the old gap to the target, both included, by increasing column or row.
std::vector<CellPos> RedrawOrder(const SlidePlan& plan, int32_t gapCol, int32_t gapRow);
