// The board: sizing, the four moves, scrambling and the solved test.
#include "tpuzzle.h"

namespace {
// Keeps the board as numbers in a fixed grid: 0 is the gap, -1 a stone, and a positive number a
// piece, counted row by row from 1. SetSize renumbers the grid into solved order. The four moves
// check the board's edge and leave the exchange to MoveGapTo. Scramble makes only such moves, so
// its result can be undone step by step, and IsSolved compares the cells in use with the same
// row-by-row count.
constexpr int32_t MinSize = 3;
constexpr int ScrambleSteps = 10000;
} // namespace

TPuzzle::TPuzzle(int32_t cols, int32_t rows) {
    // Counts above the grid are lowered too, so no later walk can leave the 20 x 20 cells.
    ColCount = cols < MinSize ? MinSize : (cols > MaxSize ? MaxSize : cols);
    RowCount = rows < MinSize ? MinSize : (rows > MaxSize ? MaxSize : rows);
    GapColumn = HomeGapColumn = ColCount - 1;
    GapRowIndex = HomeGapRowIndex = RowCount - 1;
    Cells.reserve(CellCount);
    for (int32_t r = 0; r < MaxSize; ++r)
        for (int32_t c = 0; c < MaxSize; ++c)
            Cells.push_back(std::make_unique<TTombol>(0, c, r, TRect{}));
}

TPuzzle::~TPuzzle() = default;

// A count out of range falls back to 3 here, unlike in the constructor: 25 gives 3, not 20.
bool TPuzzle::SetSize(int32_t cols, int32_t rows) {
    if (cols < MinSize || cols > MaxSize)
        cols = MinSize;
    if (rows < MinSize || rows > MaxSize)
        rows = MinSize;
    // A gap that lived in the corner stays in the corner; one placed elsewhere keeps its cell if it can.
    if (HomeGapColumn == ColCount - 1 && HomeGapRowIndex == RowCount - 1) {
        HomeGapColumn = cols - 1;
        HomeGapRowIndex = rows - 1;
    }
    ColCount = cols;
    RowCount = rows;
    if (HomeGapColumn > ColCount - 1 || HomeGapColumn < 0)
        HomeGapColumn = ColCount - 1;
    if (HomeGapRowIndex > RowCount - 1 || HomeGapRowIndex < 0)
        HomeGapRowIndex = RowCount - 1;

    int32_t counter = 1;
    for (int32_t r = 0; r < MaxSize; ++r) {
        for (int32_t c = 0; c < MaxSize; ++c) {
            TTombol& t = Tile(c, r);
            t.HomeCol = t.Col = c;
            t.HomeRow = t.Row = r;
            if (c < ColCount && r < RowCount) {
                // The home gap's cell uses up a number too: on a 3 x 3 board with that gap in the
                // centre, 5 is missing.
                t.Number = counter++;
                t.Visible = true;
            } else {
                t.Visible = false;
            }
        }
    }
    TTombol& home = Tile(HomeGapColumn, HomeGapRowIndex);
    home.Number = 0;
    home.Visible = false;
    GapColumn = HomeGapColumn;
    GapRowIndex = HomeGapRowIndex;
    return true;
}

// The caller must make sure that the cell is on the board; only a stone is refused here.
bool TPuzzle::MoveGapTo(int32_t col, int32_t row) {
    TTombol& n = Tile(col, row);
    if (n.Number == -1)
        return false;
    TTombol& g = Tile(GapColumn, GapRowIndex);
    GapColumn = col;
    GapRowIndex = row;
    // The gap carries the home gap's piece of picture with it, so a solved board can show it all.
    const TRect gapSource = g.Source;
    g.Source = n.Source;
    g.HomeCol = n.HomeCol;
    g.HomeRow = n.HomeRow;
    g.Number = n.Number;
    if (g.Number != 0)
        g.Visible = true;
    n.Number = 0;
    n.Visible = false;
    n.Source = gapSource;
    return true;
}

bool TPuzzle::MoveGapLeft() {
    return GapColumn > 0 && MoveGapTo(GapColumn - 1, GapRowIndex);
}

bool TPuzzle::MoveGapRight() {
    return GapColumn < ColCount - 1 && MoveGapTo(GapColumn + 1, GapRowIndex);
}

bool TPuzzle::MoveGapUp() {
    return GapRowIndex > 0 && MoveGapTo(GapColumn, GapRowIndex - 1);
}

bool TPuzzle::MoveGapDown() {
    return GapRowIndex < RowCount - 1 && MoveGapTo(GapColumn, GapRowIndex + 1);
}

// A move refused at an edge or by a stone still uses up a step, so the gap may travel fewer than
// 10000 cells.
void TPuzzle::Scramble() {
    for (int step = 0; step < ScrambleSteps; ++step) {
        switch (Random.NextRandom() % 4) {
        case 0:
            MoveGapLeft();
            break;
        case 1:
            MoveGapRight();
            break;
        case 2:
            MoveGapUp();
            break;
        default:
            MoveGapDown();
            break;
        }
    }
}

bool TPuzzle::IsSolved() const {
    int32_t counter = 1;
    for (int32_t r = 0; r < RowCount; ++r) {
        // The counter advances in the loop header, so skipping the home gap keeps the later
        // numbers aligned.
        for (int32_t c = 0; c < ColCount; ++c, ++counter) {
            if (c == HomeGapColumn && r == HomeGapRowIndex)
                continue;
            const int32_t number = Tile(c, r).Number;
            // Stones never move, so -1 passes in any cell; a gap away from home holds 0 and fails,
            // since the count starts at 1.
            if (number != counter && number != -1)
                return false;
        }
    }
    return true;
}
