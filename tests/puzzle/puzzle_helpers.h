// Small helpers shared by the board tests: an owned 24- or 32-bit picture and a copy of the used cells.
#pragma once

#include "puzzle/tpuzzle.h"

#include <cstdint>
#include <vector>

// A picture buffer of exactly Width x Height pixels, so the address sanitizer sees any stray access.
struct TestPicture {
    TestPicture(int32_t width, int32_t height, uint8_t fill = 128, int32_t bytesPerPixel = 3)
        : Width(width), Height(height), BytesPerPixel(bytesPerPixel),
          Bytes(static_cast<std::size_t>(width) * height * bytesPerPixel, fill) {}

    PictureView View() {
        return PictureView{Width, Height, Bytes.empty() ? nullptr : Bytes.data(),
                           std::ptrdiff_t{Width} * BytesPerPixel, BytesPerPixel};
    }
    uint8_t* Pixel(int32_t x, int32_t y) {
        return Bytes.data() + (static_cast<std::size_t>(BytesPerPixel) * (y * Width + x));
    }

    int32_t Width;
    int32_t Height;
    int32_t BytesPerPixel;
    std::vector<uint8_t> Bytes;
};

// What a move may change and what must come back when it is undone.
struct CellState {
    int32_t Number;
    TRect Source;
    bool Visible;
    bool operator==(const CellState&) const = default;
};

inline std::vector<CellState> UsedCells(const TPuzzle& puzzle) {
    std::vector<CellState> cells;
    for (int32_t r = 0; r < puzzle.Rows(); ++r)
        for (int32_t c = 0; c < puzzle.Cols(); ++c) {
            const TTombol& t = puzzle.Tile(c, r);
            cells.push_back({t.Number, t.Source, t.Visible});
        }
    return cells;
}

// Numbers of the used block, row by row.
inline std::vector<std::vector<int32_t>> Numbers(const TPuzzle& puzzle) {
    std::vector<std::vector<int32_t>> rows;
    for (int32_t r = 0; r < puzzle.Rows(); ++r) {
        rows.emplace_back();
        for (int32_t c = 0; c < puzzle.Cols(); ++c)
            rows.back().push_back(puzzle.Tile(c, r).Number);
    }
    return rows;
}
