// Cutting a picture into the solved board: home gap and stones by board mode, rectangles, bevels.
#include "tpuzzle.h"

namespace {

constexpr int BevelStep = 50;

// A picture that cannot hold one pixel per cell gives tiles of zero size; they cover nothing.
int32_t TileSize(int32_t pictureSize, int32_t count) {
    return pictureSize > 0 ? pictureSize / count : 0;
}

void Lighten(uint8_t* pixel) {
    for (int i = 0; i < 3; ++i)
        pixel[i] = static_cast<uint8_t>(pixel[i] + BevelStep > 255 ? 255 : pixel[i] + BevelStep);
}

void Darken(uint8_t* pixel) {
    for (int i = 0; i < 3; ++i)
        pixel[i] = static_cast<uint8_t>(pixel[i] - BevelStep < 0 ? 0 : pixel[i] - BevelStep);
}

uint8_t* PixelAt(const PictureView& picture, int32_t x, int32_t y) {
    return picture.Row(y) + static_cast<std::ptrdiff_t>(x) * picture.BytesPerPixel;
}

} // namespace

TRect TPuzzle::CellRect(int32_t col, int32_t row, int32_t tileWidth, int32_t tileHeight) const {
    return TRect{col * tileWidth, row * tileHeight, (col + 1) * tileWidth, (row + 1) * tileHeight};
}

void TPuzzle::PlaceStone() {
    // Stones never fill the board (at most 21 of at least 9 cells, always fewer than the tiles),
    // so a free tile is always found.
    for (;;) {
        const int32_t col = Random.RandomBelow(ColCount);
        const int32_t row = Random.RandomBelow(RowCount);
        TTombol& t = Tile(col, row);
        if (t.Number > 0) {
            t.Number = -1;
            t.Visible = true;
            return;
        }
    }
}

void TPuzzle::Layout(const PictureView& picture, int32_t mode) {
    const int32_t cells = ColCount * RowCount;
    int32_t stones = 0;
    if (mode <= 1) {
        HomeGapColumn = ColCount - 1;
        HomeGapRowIndex = RowCount - 1;
    } else {
        do {
            HomeGapColumn = Random.RandomBelow(ColCount);
            HomeGapRowIndex = Random.RandomBelow(RowCount);
        } while (mode == 2 && HomeGapColumn == ColCount - 1 && HomeGapRowIndex == RowCount - 1);
        if (mode == 2)
            stones = cells >= 20 ? cells / 40 + 1 : 0;
        else if (mode == 3)
            stones = cells / 20 + 1;
    }
    GapColumn = HomeGapColumn;
    GapRowIndex = HomeGapRowIndex;

    const int32_t tileWidth = TileSize(picture.Width, ColCount);
    const int32_t tileHeight = TileSize(picture.Height, RowCount);
    int32_t counter = 1;
    for (int32_t r = 0; r < RowCount; ++r) {
        for (int32_t c = 0; c < ColCount; ++c) {
            TTombol& t = Tile(c, r);
            t.Number = counter++;
            t.Visible = true;
            t.HomeCol = t.Col = c;
            t.HomeRow = t.Row = r;
            t.Source = t.Dest = CellRect(c, r, tileWidth, tileHeight);
        }
    }
    TTombol& home = Tile(HomeGapColumn, HomeGapRowIndex);
    home.Number = 0;
    home.Visible = false;

    for (int32_t i = 0; i < stones; ++i)
        PlaceStone();

    DrawBevels(picture);
}

void TPuzzle::DrawBevels(const PictureView& picture) {
    const int32_t tileWidth = TileSize(picture.Width, ColCount);
    const int32_t tileHeight = TileSize(picture.Height, RowCount);
    // Every tile has the same size, so a zero-size tile means there is nothing to bevel anywhere.
    if (picture.Pixels == nullptr || tileWidth <= 0 || tileHeight <= 0)
        return;
    for (int32_t r = 0; r < RowCount; ++r) {
        for (int32_t c = 0; c < ColCount; ++c) {
            const int32_t x0 = c * tileWidth;
            const int32_t x1 = (c + 1) * tileWidth - 1;
            const int32_t y0 = r * tileHeight;
            const int32_t y1 = (r + 1) * tileHeight - 1;
            // Top and left edges light, bottom and right dark; on a tile one pixel wide or high a
            // pixel is both, and because each step clamps, lightening first is part of the result.
            for (int32_t x = x0; x <= x1; ++x) {
                Lighten(PixelAt(picture, x, y0));
                if (x > x0)
                    Darken(PixelAt(picture, x, y1));
            }
            for (int32_t y = y0; y <= y1; ++y) {
                Lighten(PixelAt(picture, x0, y));
                if (y > y0)
                    Darken(PixelAt(picture, x1, y));
            }
        }
    }
}
