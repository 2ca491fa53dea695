// One cell of the board and the piece of picture that currently lies in it.
#pragma once

#include "pictureview.h"
#include "tilecanvas.h"
#include "trect.h"

#include <cstdint>

class TTombol {
public:
    TTombol(int32_t number, int32_t col, int32_t row, const TRect& dest);

    // Draws the cell onto the canvas: nothing without a picture or when hidden, the stone
    // texture for a stone, otherwise the cell's Source piece of the picture at Dest.
    void Draw(TileCanvas& canvas, const PictureView* picture) const;

    int32_t Number;  // 1..n a picture tile, 0 the gap, -1 a stone
    int32_t HomeCol; // travels with the content
    int32_t HomeRow; // travels with the content
    int32_t Col;     // fixed
    int32_t Row;     // fixed
    TRect Dest;      // fixed by Layout
    TRect Source{};  // travels with the content
    bool Visible;
};
