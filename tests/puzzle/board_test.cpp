// The board: sizing, numbering, the four moves, scrambling and the solved test.
#include "puzzle/tpuzzle.h"
#include "puzzle_helpers.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using Move = bool (TPuzzle::*)();

// Drives TPuzzle through its public moves and reads the cells back. SetSize or Layout numbers a
// board and places its gap, the moves and Scramble shift the gap from there, and IsSolved judges
// the result. Tests that compare whole boards take a UsedCells snapshot, which leaves out Dest,
// the rectangle a cell is drawn in. MakeStone turns a cell into a stone by writing -1 straight
// into it, and it runs after Layout, which would otherwise number the cell again.
void MakeStone(TPuzzle& puzzle, int32_t col, int32_t row) {
    puzzle.Tile(col, row).Number = -1;
    puzzle.Tile(col, row).Visible = true;
}

// Each count is clamped to 3..20 on its own, so -7 x 5 becomes 3 x 5 and 25 x 4 becomes 20 x 4.
// The gap and its home both start in the bottom-right cell of the clamped size: column 19, row 3
// for 20 x 4.
TEST(TPuzzle, ConstructorRaisesSmallCountsAndLowersLargeOnes) {
    struct Case {
        int32_t Cols, Rows, ExpectedCols, ExpectedRows;
    };
    const Case cases[] = {{0, 0, 3, 3}, {-7, 5, 3, 5}, {25, 4, 20, 4}, {20, 21, 20, 20}};
    for (const auto& c : cases) {
        TPuzzle puzzle(c.Cols, c.Rows);
        SCOPED_TRACE(std::to_string(c.Cols) + " x " + std::to_string(c.Rows));
        EXPECT_EQ(puzzle.Cols(), c.ExpectedCols);
        EXPECT_EQ(puzzle.Rows(), c.ExpectedRows);
        EXPECT_EQ(puzzle.GapCol(), c.ExpectedCols - 1);
        EXPECT_EQ(puzzle.GapRow(), c.ExpectedRows - 1);
        EXPECT_EQ(puzzle.HomeGapCol(), c.ExpectedCols - 1);
        EXPECT_EQ(puzzle.HomeGapRow(), c.ExpectedRows - 1);
    }
    // The constructor sizes the board without numbering it: until SetSize or Layout runs, even the
    // gap cell is visible and holds 0 like the rest. Storage keeps a stride of 20 whatever the
    // used size, so index 23 is column 3, row 1 even on this 3 x 3 board.
    TPuzzle fresh(0, 0);
    for (int32_t i = 0; i < TPuzzle::CellCount; ++i) {
        const TTombol& t = fresh.Tiles(i);
        ASSERT_EQ(t.Number, 0);
        ASSERT_TRUE(t.Visible);
        ASSERT_EQ(t.Col, i % 20);
        ASSERT_EQ(t.Row, i / 20);
        ASSERT_EQ(t.Dest, TRect{});
    }
}

// Unlike the constructor, SetSize sends a count that is too large to 3 and not to 20: 21 x 7
// becomes 3 x 7, while 20 x 20 is kept. It returns true even when it had to replace a count.
TEST(TPuzzle, SetSizeReplacesCountsOutsideThreeToTwenty) {
    struct Case {
        int32_t Cols, Rows, ExpectedCols, ExpectedRows;
    };
    const Case cases[] = {{21, 7, 3, 7}, {20, 20, 20, 20}, {-5, 2, 3, 3}, {3, 3, 3, 3}, {2, 127, 3, 3}};
    for (const auto& c : cases) {
        TPuzzle puzzle(0, 0);
        SCOPED_TRACE(std::to_string(c.Cols) + " x " + std::to_string(c.Rows));
        EXPECT_TRUE(puzzle.SetSize(c.Cols, c.Rows));
        EXPECT_EQ(puzzle.Cols(), c.ExpectedCols);
        EXPECT_EQ(puzzle.Rows(), c.ExpectedRows);
        EXPECT_EQ(puzzle.GapCol(), c.ExpectedCols - 1);
        EXPECT_EQ(puzzle.GapRow(), c.ExpectedRows - 1);
        EXPECT_TRUE(puzzle.IsSolved());
    }
}

TEST(TPuzzle, SetSizeKeepsACornerGapInTheCornerAndPullsOthersInside) {
    TPuzzle corner(0, 0);
    corner.SetSize(4, 4);
    // A home gap in the corner follows the corner: (3, 3) on 4 x 4 becomes (5, 4) here instead of
    // staying put.
    corner.SetSize(6, 5);
    EXPECT_EQ(corner.HomeGapCol(), 5);
    EXPECT_EQ(corner.HomeGapRow(), 4);
    EXPECT_EQ(corner.GapCol(), 5);
    EXPECT_EQ(corner.GapRow(), 4);

    // This seed puts a random home gap on column 3, row 0 of a 4 x 4 board.
    TPuzzle top(4, 4);
    TestPicture picture(40, 40);
    top.SeedRandom(1765000000);
    top.Layout(picture.View(), 4);
    ASSERT_EQ(top.HomeGapCol(), 3);
    ASSERT_EQ(top.HomeGapRow(), 0);
    // Column 3 does not exist on 3 x 3, so the home gap is pulled to column 2, while row 0 still
    // fits and stays. That leaves the corner an ordinary tile, numbered 2 * 3 + 2 + 1 = 9.
    top.SetSize(3, 3);
    EXPECT_EQ(top.HomeGapCol(), 2);
    EXPECT_EQ(top.HomeGapRow(), 0);
    EXPECT_EQ(top.GapCol(), 2);
    EXPECT_EQ(top.GapRow(), 0);
    EXPECT_EQ(top.Tile(2, 0).Number, 0);
    EXPECT_FALSE(top.Tile(2, 0).Visible);
    EXPECT_EQ(top.Tile(2, 2).Number, 9);
}

TEST(TPuzzle, SetSizeNumbersTheUsedBlockRowByRow) {
    TPuzzle puzzle(0, 0);
    puzzle.SetSize(4, 3);
    const std::vector<std::vector<int32_t>> expected = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 0}};
    EXPECT_EQ(Numbers(puzzle), expected);
    EXPECT_TRUE(puzzle.IsSolved());
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(puzzle.Tile(c, r).Visible, !(c == 3 && r == 2));
    EXPECT_FALSE(puzzle.Tile(4, 0).Visible);
    EXPECT_FALSE(puzzle.Tile(0, 3).Visible);
    EXPECT_FALSE(puzzle.Tile(19, 19).Visible);
}

TEST(TPuzzle, MovesSlideTheNeighbourIntoTheGapOrRefuseAtEdges) {
    struct Case {
        const char* Name;
        std::vector<Move> Before;
        Move Tried;
        bool Allowed;
        int32_t GapCol, GapRow;
    };
    const Case cases[] = {
        {"right at the right edge", {}, &TPuzzle::MoveGapRight, false, 3, 2},
        {"down at the bottom edge", {}, &TPuzzle::MoveGapDown, false, 3, 2},
        {"left from the corner", {}, &TPuzzle::MoveGapLeft, true, 2, 2},
        {"up from the corner", {}, &TPuzzle::MoveGapUp, true, 3, 1},
        {"left at column 0",
         {&TPuzzle::MoveGapLeft, &TPuzzle::MoveGapLeft, &TPuzzle::MoveGapLeft},
         &TPuzzle::MoveGapLeft,
         false,
         0,
         2},
        {"right from column 0",
         {&TPuzzle::MoveGapLeft, &TPuzzle::MoveGapLeft, &TPuzzle::MoveGapLeft},
         &TPuzzle::MoveGapRight,
         true,
         1,
         2},
        {"up at row 0", {&TPuzzle::MoveGapUp, &TPuzzle::MoveGapUp}, &TPuzzle::MoveGapUp, false, 3, 0},
        {"down from row 0", {&TPuzzle::MoveGapUp, &TPuzzle::MoveGapUp}, &TPuzzle::MoveGapDown, true, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPuzzle puzzle(4, 3);
        TestPicture picture(40, 30);
        // Mode 1 keeps the home gap in the corner and adds no stones, which the table's positions
        // rely on. 40 x 30 pixels over 4 x 3 cells give tiles of 10 x 10.
        puzzle.Layout(picture.View(), 1);
        for (Move m : c.Before)
            ASSERT_TRUE((puzzle.*m)());
        const auto before = UsedCells(puzzle);
        const int32_t oldCol = puzzle.GapCol();
        const int32_t oldRow = puzzle.GapRow();
        // Copied by value, because the move overwrites this cell and a reference would show the
        // gap afterwards.
        const TTombol neighbour = puzzle.Tile(c.GapCol, c.GapRow);

        EXPECT_EQ((puzzle.*c.Tried)(), c.Allowed);
        EXPECT_EQ(puzzle.GapCol(), c.GapCol);
        EXPECT_EQ(puzzle.GapRow(), c.GapRow);
        if (!c.Allowed) {
            EXPECT_EQ(UsedCells(puzzle), before);
            continue;
        }
        // The tile's number, source and home travel into the old gap cell, but Dest stays with the
        // cell. After a move left from (3, 2), the tile from (2, 2) is drawn at {30, 20, 40, 30}.
        const TTombol& oldGap = puzzle.Tile(oldCol, oldRow);
        const TTombol& newGap = puzzle.Tile(c.GapCol, c.GapRow);
        EXPECT_EQ(oldGap.Number, neighbour.Number);
        EXPECT_EQ(oldGap.Source, neighbour.Source);
        EXPECT_EQ(oldGap.HomeCol, neighbour.HomeCol);
        EXPECT_EQ(oldGap.HomeRow, neighbour.HomeRow);
        EXPECT_TRUE(oldGap.Visible);
        EXPECT_EQ(newGap.Number, 0);
        EXPECT_FALSE(newGap.Visible);
        // The gap carries the home gap's piece of picture; cells keep where they are drawn.
        EXPECT_EQ(newGap.Source, (TRect{30, 20, 40, 30}));
        EXPECT_EQ(newGap.Dest, neighbour.Dest);
        EXPECT_EQ(oldGap.Dest, (TRect{10 * oldCol, 10 * oldRow, 10 * oldCol + 10, 10 * oldRow + 10}));
    }
}

TEST(TPuzzle, SlideIsRefusedBehindAStone) {
    struct Case {
        const char* Name;
        int32_t StoneCol, StoneRow;
        Move Tried;
    };
    // The gap sits at column 1, row 1 of a 3 x 3 board; each case walls off one side.
    const Case cases[] = {
        {"left", 0, 1, &TPuzzle::MoveGapLeft},
        {"right", 2, 1, &TPuzzle::MoveGapRight},
        {"up", 1, 0, &TPuzzle::MoveGapUp},
        {"down", 1, 2, &TPuzzle::MoveGapDown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPuzzle puzzle(3, 3);
        TestPicture picture(30, 30);
        puzzle.Layout(picture.View(), 1);
        // From the corner (2, 2), left and then up bring the gap to (1, 1). The stone must come
        // after these moves: in the "down" case it stands at (1, 2), which the gap passes through
        // on its way.
        ASSERT_TRUE(puzzle.MoveGapLeft());
        ASSERT_TRUE(puzzle.MoveGapUp());
        MakeStone(puzzle, c.StoneCol, c.StoneRow);
        const TRect stoneSource = puzzle.Tile(c.StoneCol, c.StoneRow).Source;
        const auto before = UsedCells(puzzle);

        EXPECT_FALSE((puzzle.*c.Tried)());
        EXPECT_EQ(puzzle.GapCol(), 1);
        EXPECT_EQ(puzzle.GapRow(), 1);
        EXPECT_EQ(puzzle.Tile(c.StoneCol, c.StoneRow).Number, -1);
        EXPECT_EQ(puzzle.Tile(c.StoneCol, c.StoneRow).Source, stoneSource);
        EXPECT_EQ(UsedCells(puzzle), before);
    }
}

TEST(TPuzzle, ReverseMovesInReverseOrderRestoreTheBoard) {
    const Move moves[] = {&TPuzzle::MoveGapLeft, &TPuzzle::MoveGapRight, &TPuzzle::MoveGapUp,
                          &TPuzzle::MoveGapDown};
    const int reverse[] = {1, 0, 3, 2};
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        TPuzzle puzzle(6, 5);
        TestPicture picture(60, 50);
        puzzle.SeedRandom(1765000000 + seed);
        puzzle.Layout(picture.View(), 3);
        const auto solved = UsedCells(puzzle);

        // A separate engine picks the walk, so the board's own random state plays no part. The
        // standard fixes what mt19937 returns, and a plain % 4 avoids a distribution class, whose
        // results may differ between libraries.
        std::mt19937 pick(seed);
        std::vector<int> made;
        for (int i = 0; i < 500; ++i) {
            const auto direction = static_cast<int>(pick() % 4);
            // A refused move changed nothing, so it is not recorded; undoing it would push the gap
            // off the path it took.
            if ((puzzle.*moves[direction])())
                made.push_back(direction);
        }
        // Without these two checks, a walk of mere refusals or one that ended where it began would
        // pass and prove nothing.
        ASSERT_GT(made.size(), 100u);
        ASSERT_NE(UsedCells(puzzle), solved);
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            ASSERT_TRUE((puzzle.*moves[reverse[*it]])());
        EXPECT_EQ(UsedCells(puzzle), solved);
        EXPECT_TRUE(puzzle.IsSolved());
    }
}

TEST(TPuzzle, ScrambleFollowsTheDrawsOfItsSeed) {
    TPuzzle puzzle(4, 3);
    puzzle.SetSize(4, 3);
    puzzle.SeedRandom(42);
    puzzle.Scramble();
    // The numbers pin both the draws and the way each draw maps to a direction, so changing either
    // fails here even if the new board is just as well scrambled.
    const std::vector<std::vector<int32_t>> expected = {{11, 4, 7, 1}, {3, 9, 8, 0}, {2, 5, 10, 6}};
    EXPECT_EQ(Numbers(puzzle), expected);
    EXPECT_EQ(puzzle.GapCol(), 3);
    EXPECT_EQ(puzzle.GapRow(), 1);
    EXPECT_FALSE(puzzle.IsSolved());
}

TEST(TPuzzle, WalledInGapSurvivesScrambleButUsesAllDraws) {
    TPuzzle puzzle(5, 5);
    TestPicture picture(50, 50);
    puzzle.Layout(picture.View(), 1);
    MakeStone(puzzle, 3, 4);
    MakeStone(puzzle, 4, 3);
    const auto before = UsedCells(puzzle);
    puzzle.SeedRandom(2024);
    // Taken 10000 results on from the same seed, this is the state Scramble must leave behind. The
    // two stones cover both neighbours of the corner gap, so every move is refused, yet each
    // refused step still uses up its draw.
    TRandom reference;
    reference.SeedRandom(2024);
    for (int i = 0; i < 10000; ++i)
        reference.NextRandom();

    puzzle.Scramble();
    EXPECT_EQ(UsedCells(puzzle), before);
    EXPECT_EQ(puzzle.GapCol(), 4);
    EXPECT_EQ(puzzle.GapRow(), 4);
    EXPECT_EQ(puzzle.RandomSource().State(), reference.State());
}

TEST(TPuzzle, IsSolvedAcceptsStonesAnywhereAndRejectsOneTileOutOfPlace) {
    TPuzzle puzzle(4, 4);
    TestPicture picture(40, 40);
    puzzle.Layout(picture.View(), 1);
    MakeStone(puzzle, 0, 0);
    MakeStone(puzzle, 1, 2);
    MakeStone(puzzle, 2, 0);
    EXPECT_TRUE(puzzle.IsSolved());

    ASSERT_TRUE(puzzle.MoveGapUp());
    EXPECT_FALSE(puzzle.IsSolved()) << "gap away from home";
    ASSERT_TRUE(puzzle.MoveGapDown());
    EXPECT_TRUE(puzzle.IsSolved());

    // Swaps 6 and 7 while the gap is at home, so only the numbers can give the disorder away.
    std::swap(puzzle.Tile(1, 1).Number, puzzle.Tile(2, 1).Number);
    EXPECT_FALSE(puzzle.IsSolved()) << "two tiles swapped";
}

} // namespace
