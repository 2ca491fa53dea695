// The sliding-puzzle board: a fixed 20 x 20 grid of cells, Cols x Rows of them in use.
#pragma once

#include "pictureview.h"
#include "trandom.h"
#include "ttombol.h"

#include <cstdint>
#include <memory>
#include <vector>

class TPuzzle {
public:
    static constexpr int32_t MaxSize = 20;
    static constexpr int32_t CellCount = MaxSize * MaxSize;

    TPuzzle(int32_t cols, int32_t rows);
    ~TPuzzle();
    TPuzzle(const TPuzzle&) = delete;
    TPuzzle& operator=(const TPuzzle&) = delete;

    bool SetSize(int32_t cols, int32_t rows);
    // Solved arrangement for the picture: home gap and stones by mode, rectangles, bevels.
    void Layout(const PictureView& picture, int32_t mode);
    void DrawBevels(const PictureView& picture);

    bool MoveGapLeft();
    bool MoveGapRight();
    bool MoveGapUp();
    bool MoveGapDown();
    void Scramble();
    bool IsSolved() const;

    void SeedRandom(uint32_t seed) { Random.SeedRandom(seed); }
    TRandom& RandomSource() { return Random; }

    // The cell in column col and row row is element row * 20 + col.
    TTombol& Tiles(int32_t index) { return *Cells[static_cast<std::size_t>(index)]; }
    const TTombol& Tiles(int32_t index) const { return *Cells[static_cast<std::size_t>(index)]; }
    TTombol& Tile(int32_t col, int32_t row) { return Tiles(row * MaxSize + col); }
    const TTombol& Tile(int32_t col, int32_t row) const { return Tiles(row * MaxSize + col); }

    int32_t GapCol() const { return GapColumn; }
    int32_t GapRow() const { return GapRowIndex; }
    int32_t HomeGapCol() const { return HomeGapColumn; }
    int32_t HomeGapRow() const { return HomeGapRowIndex; }
    int32_t Cols() const { return ColCount; }
    int32_t Rows() const { return RowCount; }

private:
    // Slides the content of the neighbour (col, row) into the gap unless it is a stone.
    bool MoveGapTo(int32_t col, int32_t row);
    TRect CellRect(int32_t col, int32_t row, int32_t tileWidth, int32_t tileHeight) const;
    void PlaceStone();

    std::vector<std::unique_ptr<TTombol>> Cells; // 400, created once, never moved
    int32_t GapColumn = 0;
    int32_t GapRowIndex = 0;
    int32_t HomeGapColumn = 0;
    int32_t HomeGapRowIndex = 0;
    int32_t ColCount = 3;
    int32_t RowCount = 3;
    TRandom Random;
};
