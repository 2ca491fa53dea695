// The numbered squares of a card without a picture: their size, colours, numbers and places.
#pragma once

#include "puzzle/trect.h"

#include <cstdint>
#include <string>
#include <vector>

// How a card shows its numbered squares: two colours in a checker (card colour values), black
// numbers in Arial.
inline constexpr uint32_t kCardSquareColour1 = 0xFF80FF;
inline constexpr uint32_t kCardSquareColour2 = 0xC08080;
inline constexpr const char* kCardNumberFont = "Arial";
inline constexpr uint32_t kCardNumberColour = 0x000000;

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

struct NumericSquare {
    TRect Cell;
    uint32_t Colour = 0; // a card colour value (system colours allowed), also behind the number
    std::string Text;
};

// Everything a front end needs to draw the numbered picture.
struct NumericPicture {
    NumericGeometry Geometry;
    std::string FontFamily;
    int32_t FontPixels = 0;
    uint32_t FontColour = 0;            // 0x00BBGGRR
    std::vector<NumericSquare> Squares; // row by row, numbered from 1
};

// The squares checker the board in two colours, starting with colour1 at the top left.
NumericPicture NumericPictureFor(int32_t screenWidth, int32_t screenHeight, int32_t cols, int32_t rows,
                                 uint32_t colour1, uint32_t colour2, const std::string& fontFamily,
                                 uint32_t fontColour);

// Where a number of the given size is drawn: centred in its square, rounded toward the top left.
TRect CentredInSquare(const TRect& cell, int32_t textWidth, int32_t textHeight);
