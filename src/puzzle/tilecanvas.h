// What a cell needs from whatever it is drawn on: the game window's painter, or an image.
#pragma once

#include "trect.h"

class TileCanvas {
public:
    virtual ~TileCanvas() = default;
    // Copies the picture's rectangle source onto the canvas rectangle dest (same size, no scaling).
    virtual void CopyPicture(const TRect& source, const TRect& dest) = 0;
    // Stretches the stone texture over dest with nearest-neighbour sampling.
    virtual void StretchStone(const TRect& dest) = 0;
};
