// The size of the numbered squares of a card without a picture.
#include "main/numericpicture.h"

#include <algorithm>

NumericGeometry NumericPictureGeometry(int32_t screenWidth, int32_t screenHeight, int32_t cols,
                                       int32_t rows) {
    NumericGeometry g;
    g.Cell = std::min(screenHeight / (rows + 3), screenWidth / (cols + 3));
    g.Width = cols * g.Cell;
    g.Height = rows * g.Cell;
    g.FontPoints = g.Cell / 3;
    return g;
}

int32_t FontPixelsForPoints(int32_t points) {
    const int64_t product = static_cast<int64_t>(points) * 96;
    // MulDiv rounds half away from zero.
    return static_cast<int32_t>(product >= 0 ? (product + 36) / 72 : (product - 36) / 72);
}
