// The size of the numbered squares of a card without a picture; no Qt needed.
#pragma once

#include <cstdint>

struct NumericGeometry {
    int32_t Cell = 0;       // side of one square in pixels
    int32_t Width = 0;      // Cols * Cell
    int32_t Height = 0;     // Rows * Cell
    int32_t FontPoints = 0; // Cell / 3
};

// Squares sized so that the board plus three spare cells fits the primary screen both ways.
NumericGeometry NumericPictureGeometry(int32_t screenWidth, int32_t screenHeight, int32_t cols, int32_t rows);

// Points to pixels at 96 pixels per inch, rounded like MulDiv, so the numbers do not depend
// on the screen's reported DPI.
int32_t FontPixelsForPoints(int32_t points);
