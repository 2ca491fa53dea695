// The size of the numbered squares of a card without a picture.
#include "game/numericpicture.h"

#include <algorithm>

// Lays out a numbered checkerboard for a given screen. NumericPictureFor takes the square size
// from NumericPictureGeometry, turns its point size into pixels with FontPixelsForPoints and lists
// the squares. CentredInSquare stands apart: it places a text whose size the caller already knows.
// Nothing is kept between calls.
NumericGeometry NumericPictureGeometry(int32_t screenWidth, int32_t screenHeight, int32_t cols,
                                       int32_t rows) {
    NumericGeometry g;
    // The tighter direction decides: 4 x 4 on 1024 x 768 gives min(768 / 7, 1024 / 7) = min(109,
    // 146) = 109.
    g.Cell = std::min(screenHeight / (rows + 3), screenWidth / (cols + 3));
    g.Width = cols * g.Cell;
    g.Height = rows * g.Cell;
    g.FontPoints = g.Cell / 3;
    return g;
}

int32_t FontPixelsForPoints(int32_t points) {
    // Widened to 64 bits so that no point size overflows the product.
    const int64_t product = static_cast<int64_t>(points) * 96;
    // MulDiv rounds half away from zero.
    return static_cast<int32_t>(product >= 0 ? (product + 36) / 72 : (product - 36) / 72);
}

NumericPicture NumericPictureFor(int32_t screenWidth, int32_t screenHeight, int32_t cols, int32_t rows,
                                 uint32_t colour1, uint32_t colour2, const std::string& fontFamily,
                                 uint32_t fontColour) {
    NumericPicture picture;
    picture.Geometry = NumericPictureGeometry(screenWidth, screenHeight, cols, rows);
    picture.FontFamily = fontFamily;
    // A cell under 3 pixels gives 0 points; the font still gets one pixel.
    picture.FontPixels = std::max(1, FontPixelsForPoints(picture.Geometry.FontPoints));
    picture.FontColour = fontColour;
    const int32_t cell = picture.Geometry.Cell;
    // A screen too small for the board leaves Squares empty, with geometry and font filled in.
    if (cell <= 0)
        return picture;
    int32_t k = 1;
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t col = 0; col < cols; ++col) {
            const TRect square{col * cell, row * cell, (col + 1) * cell, (row + 1) * cell};
            picture.Squares.push_back(
                {square, (row + col) % 2 == 0 ? colour1 : colour2, std::to_string(k++)});
        }
    }
    return picture;
}

TRect CentredInSquare(const TRect& cell, int32_t textWidth, int32_t textHeight) {
    const int32_t x = cell.Left + (cell.Width() - textWidth) / 2;
    const int32_t y = cell.Top + (cell.Height() - textHeight) / 2;
    return TRect{x, y, x + textWidth, y + textHeight};
}
