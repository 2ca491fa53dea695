// How the board reaches the screen, whatever draws it: what a paint leaves to the background
// colour, and the stone texture stretched to a cell.
#pragma once

#include "game/cardcolour.h"
#include "game/gamepicture.h"
#include "puzzle/tilecanvas.h"
#include "puzzle/trect.h"

#include <cstdint>
#include <vector>

// What the game paints the board on: cells from the picture, stones, and the background.
class GameCanvas : public TileCanvas {
public:
    virtual void FillRect(const TRect& rect, RgbColour colour) = 0;
};

// The parts of area that none of covered meets, as rectangles that do not overlap.
std::vector<TRect> Uncovered(const TRect& area, const std::vector<TRect>& covered);

// Which source row or column a stretched picture shows at `at` of `destSize` when it stretches
// `sourceSize` rows or columns by nearest neighbour: rows and columns are dropped or repeated,
// never blended.
inline int32_t NearestSource(int32_t at, int32_t destSize, int32_t sourceSize) {
    return static_cast<int32_t>(static_cast<int64_t>(at) * sourceSize / destSize);
}

// from stretched to width x height by nearest neighbour.
GamePicture StretchNearest(const GamePicture& from, int32_t width, int32_t height);
