// Cutting a picture into the solved board: home gap, stones, rectangles and bevels.
#include "puzzle/tpuzzle.h"
#include "puzzle_helpers.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace {

using Cell = std::pair<int32_t, int32_t>;

// Lays pictures of chosen sizes onto boards and checks both results of Layout: the arrangement of
// cells and the pixels it changes in place. The mode and the seed decide the home gap and the
// stones, so SeedRandom has to run before Layout. ExpectSolvedArrangement holds the rules common
// to the modes, and Stones gathers the cells numbered -1 row by row. The bevel tests instead use
// mode 1, which draws no stones and leaves the gap in the corner, and read single pixels.
std::vector<Cell> Stones(const TPuzzle& puzzle) {
    std::vector<Cell> stones;
    for (int32_t r = 0; r < puzzle.Rows(); ++r)
        for (int32_t c = 0; c < puzzle.Cols(); ++c)
            if (puzzle.Tile(c, r).Number == -1)
                stones.emplace_back(c, r);
    return stones;
}

// Everything a fresh solved arrangement must satisfy, whatever the mode.
void ExpectSolvedArrangement(const TPuzzle& puzzle, int32_t tileWidth, int32_t tileHeight) {
    EXPECT_EQ(puzzle.GapCol(), puzzle.HomeGapCol());
    EXPECT_EQ(puzzle.GapRow(), puzzle.HomeGapRow());
    EXPECT_TRUE(puzzle.IsSolved());
    for (int32_t r = 0; r < puzzle.Rows(); ++r)
        for (int32_t c = 0; c < puzzle.Cols(); ++c) {
            const TTombol& t = puzzle.Tile(c, r);
            const bool gap = c == puzzle.HomeGapCol() && r == puzzle.HomeGapRow();
            if (gap) {
                EXPECT_EQ(t.Number, 0);
            } else if (t.Number != -1) {
                // Stones and the gap use up their numbers, and later tiles do not close ranks. On
                // a 4 x 5 board with a stone at (1, 1), 6 is missing and (2, 1) still holds 1 * 4
                // + 2 + 1 = 7.
                EXPECT_EQ(t.Number, r * puzzle.Cols() + c + 1);
            }
            EXPECT_EQ(t.Visible, !gap);
            EXPECT_EQ(t.Col, c);
            EXPECT_EQ(t.Row, r);
            const TRect rect{c * tileWidth, r * tileHeight, (c + 1) * tileWidth, (r + 1) * tileHeight};
            EXPECT_EQ(t.Dest, rect);
            EXPECT_EQ(t.Source, rect);
        }
}

TEST(Layout, ModeDecidesHomeGapAndStoneCount) {
    struct Case {
        int32_t Cols, Rows, StonesMode2, StonesMode3;
    };
    const Case cases[] = {{3, 3, 0, 1}, {4, 4, 0, 1},   {4, 5, 1, 2},
                          {8, 5, 2, 3}, {10, 10, 3, 6}, {20, 20, 11, 21}};
    for (const auto& c : cases) {
        for (int32_t mode : {-3, 0, 1, 2, 3, 4, 9}) {
            for (uint32_t seed = 1765000000; seed < 1765000040; ++seed) {
                SCOPED_TRACE(std::to_string(c.Cols) + " x " + std::to_string(c.Rows) + " mode " +
                             std::to_string(mode) + " seed " + std::to_string(seed));
                TPuzzle puzzle(c.Cols, c.Rows);
                // Tiles of 4 x 3 pixels, unequal on purpose for the check: on square tiles, mixing
                // up width and height would go unnoticed.
                TestPicture picture(c.Cols * 4, c.Rows * 3);
                puzzle.SeedRandom(seed);
                puzzle.Layout(picture.View(), mode);

                const size_t expectedStones = mode == 2 ? c.StonesMode2 : mode == 3 ? c.StonesMode3 : 0;
                ASSERT_EQ(Stones(puzzle).size(), expectedStones);
                const bool corner = puzzle.HomeGapCol() == c.Cols - 1 && puzzle.HomeGapRow() == c.Rows - 1;
                // Zero and negative modes must act like mode 1. Modes above 3 get no stones, and
                // their gap is not tied to the corner or kept from it.
                if (mode <= 1) {
                    ASSERT_TRUE(corner);
                }
                if (mode == 2) {
                    ASSERT_FALSE(corner);
                }
                ExpectSolvedArrangement(puzzle, 4, 3);
                // EXPECT failures in the helper do not stop the loops, so this ends the test at
                // the first bad combination instead of reporting on up to 1680 boards.
                if (HasFailure())
                    return;
            }
        }
    }
}

TEST(Layout, ModeFourMayPutTheGapOnTheCorner) {
    // Mode 4 may put the gap anywhere, the bottom-right cell included; mode 2 never does.
    bool sawCorner = false;
    // Each seed sets one of the two flags and neither is ever cleared, so both end up true only if
    // the 400 seeds gave at least one gap in the corner and one outside it.
    bool sawElsewhere = false;
    for (uint32_t seed = 1765000000; seed < 1765000400; ++seed) {
        TPuzzle puzzle(3, 3);
        TestPicture picture(9, 9);
        puzzle.SeedRandom(seed);
        puzzle.Layout(picture.View(), 4);
        (puzzle.HomeGapCol() == 2 && puzzle.HomeGapRow() == 2 ? sawCorner : sawElsewhere) = true;
    }
    EXPECT_TRUE(sawCorner);
    EXPECT_TRUE(sawElsewhere);
}

TEST(Layout, SeedPinsHomeGapAndStonesInDrawOrder) {
    struct Case {
        const char* Name;
        uint32_t Seed;
        int32_t Cols, Rows, Mode;
        Cell HomeGap;
        // List the stones row by row, left to right, since that is how the Stones function
        // collects them; the comparison depends on the order.
        std::vector<Cell> Stones;
    };
    const Case cases[] = {
        // The first home gap drawn is the bottom-right cell, so mode 2 draws again.
        {"mode 2 redraws the corner", 1765000010, 4, 5, 2, {3, 2}, {{1, 1}}},
        // One stone draw lands on an earlier stone and is drawn again.
        {"mode 3 redraws a taken cell",
         1765000006,
         10,
         10,
         3,
         {1, 0},
         {{5, 0}, {6, 1}, {3, 2}, {1, 6}, {3, 7}, {0, 9}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPuzzle puzzle(c.Cols, c.Rows);
        TestPicture picture(c.Cols * 2, c.Rows * 2);
        puzzle.SeedRandom(c.Seed);
        puzzle.Layout(picture.View(), c.Mode);
        EXPECT_EQ(Cell(puzzle.HomeGapCol(), puzzle.HomeGapRow()), c.HomeGap);
        EXPECT_EQ(Stones(puzzle), c.Stones);
    }
}

// Each edge shifts a channel by 50 and the result is held to 0..255. Where two light edges meet
// the shift doubles, 100 to 200, and where two dark ones meet 120 falls to 20. Where light meets
// dark only the light edge counts, so the top-right corner goes from 100 to 150 rather than back
// to 100.
TEST(Layout, BevelLightensTopLeftAndDarkensBottomRight) {
    struct Case {
        const char* Name;
        int32_t X, Y;
        uint8_t Before, After;
    };
    // 3 x 3 tiles of 4 x 4 pixels; the pixels are those of the middle tile, which starts at (4, 4).
    const Case cases[] = {
        {"top row", 5, 4, 230, 255},
        {"bottom row", 5, 7, 30, 0},
        {"top-left corner", 4, 4, 100, 200},
        {"bottom-right corner", 7, 7, 120, 20},
        {"top-right corner", 7, 4, 100, 150},
        {"bottom-left corner", 4, 7, 100, 150},
        {"left column", 4, 6, 10, 60},
        {"right column", 7, 5, 10, 0},
        {"inside", 5, 5, 77, 77},
        {"inside", 6, 6, 255, 255},
        {"top-left corner clamps", 4, 4, 200, 255},
        {"bottom-right corner clamps", 7, 7, 90, 0},
    };
    // The same on a 32-bit picture, whose fourth byte stays what it was.
    for (const int32_t bytesPerPixel : {3, 4}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + ", " + std::to_string(bytesPerPixel) + " bytes a pixel");
            TPuzzle puzzle(3, 3);
            // Layout bevels the picture in place, so each case needs a fresh one. The pointer
            // taken next stays valid because the buffer is not resized.
            TestPicture picture(12, 12, 128, bytesPerPixel);
            uint8_t* pixel = picture.Pixel(c.X, c.Y);
            pixel[0] = pixel[1] = pixel[2] = c.Before;
            puzzle.Layout(picture.View(), 1);
            EXPECT_EQ(pixel[0], c.After);
            EXPECT_EQ(pixel[1], c.After);
            EXPECT_EQ(pixel[2], c.After);
            if (bytesPerPixel == 4) {
                EXPECT_EQ(pixel[3], 128);
            }
        }
    }
}

TEST(Layout, OnePixelWideTilesLightenBeforeTheyDarken) {
    // Tiles of 1 x 2 pixels: the lower pixel is on the left edge and on the right edge at once.
    struct Case {
        int32_t Y;
        uint8_t Before, After;
    };
    // The lower pixel gains 50 and then loses 50, with clamping after each step: 230 goes to 255
    // and then 205, while 20 goes to 70 and back to 20. In the opposite order they would end at
    // 230 and 50. The upper pixel takes the top and left edges only, so 100 becomes 200.
    const Case cases[] = {{0, 100, 200}, {1, 100, 100}, {1, 230, 205}, {1, 20, 20}};
    for (const auto& c : cases) {
        TPuzzle puzzle(3, 3);
        TestPicture picture(3, 6);
        *picture.Pixel(1, 2 + c.Y) = c.Before;
        puzzle.Layout(picture.View(), 1);
        EXPECT_EQ(*picture.Pixel(1, 2 + c.Y), c.After) << "row " << c.Y << " from " << int{c.Before};
    }
}

TEST(Layout, RemainderPixelsBelongToNoTile) {
    TPuzzle puzzle(3, 3);
    TestPicture picture(100, 61);
    // Neighbouring bytes differ, so a stray write is easy to see. The first byte of pixel (98, 59)
    // is number 17994 and holds 17994 * 7 mod 256 = 6; it must not be 0, or darkening could not
    // change it and the last check would fail.
    for (size_t i = 0; i < picture.Bytes.size(); ++i)
        picture.Bytes[i] = static_cast<uint8_t>(i * 7);
    const auto original = picture.Bytes;
    puzzle.Layout(picture.View(), 1);

    // 100 / 3 = 33 and 61 / 3 = 20, both rounded down, so the tiles cover 99 x 60 pixels and leave
    // column 99 and row 60 over.
    EXPECT_EQ(puzzle.Tile(2, 2).Source, (TRect{66, 40, 99, 60}));
    for (int32_t y = 0; y < 61; ++y)
        for (int32_t x = 0; x < 100; ++x) {
            if (x < 99 && y < 60)
                continue;
            const size_t at = (static_cast<size_t>(y) * 100 + x) * 3;
            for (int i = 0; i < 3; ++i)
                ASSERT_EQ(picture.Bytes[at + i], original[at + i]) << x << ", " << y;
        }
    // The last pixels that do belong to a tile are bevelled.
    EXPECT_NE(*picture.Pixel(98, 59), original[(59 * 100 + 98) * 3]);
}

TEST(Layout, PictureSmallerThanTheBoardStaysInsideItsPixels) {
    struct Case {
        int32_t Width, Height, Cols, Rows;
    };
    // In each case at least one side has fewer pixels than cells, so that tile side rounds down to
    // 0: 19 x 40 on 20 x 20 gives tiles of 0 x 2. The 0 x 0 picture also hands Layout a null pixel
    // pointer.
    const Case cases[] = {{2, 2, 20, 20}, {0, 0, 3, 3}, {19, 40, 20, 20}, {40, 2, 4, 3}, {1, 1, 3, 3}};
    for (const auto& c : cases) {
        for (int32_t mode : {1, 2, 3, 4}) {
            SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height) + " mode " +
                         std::to_string(mode));
            TPuzzle puzzle(c.Cols, c.Rows);
            TestPicture picture(c.Width, c.Height, 90);
            puzzle.SeedRandom(7);
            puzzle.Layout(picture.View(), mode);
            // Zero-size tiles have no pixels to bevel, so the picture comes back as it was.
            EXPECT_EQ(picture.Bytes, std::vector<uint8_t>(picture.Bytes.size(), 90));
            EXPECT_EQ(puzzle.GapCol(), puzzle.HomeGapCol());
            EXPECT_EQ(puzzle.GapRow(), puzzle.HomeGapRow());
            EXPECT_TRUE(puzzle.IsSolved());
            // Nothing is compared afterwards; scrambling a board of empty rectangles only has to
            // finish.
            puzzle.Scramble();
        }
    }
}

} // namespace
