// What a paint of the board leaves to the background, the card's colours, the stone's stretch.
#include "fakegame.h"
#include "game/boardpainting.h"
#include "game/cardcolour.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Pixels shared by two rectangles are counted twice, so the sum equals the surface covered only
// when the parts are disjoint. The width is widened first so that the product is computed in 64
// bits.
int64_t Area(const std::vector<TRect>& parts) {
    int64_t area = 0;
    for (const TRect& r : parts)
        area += int64_t{r.Width()} * r.Height();
    return area;
}

// Right and Bottom are exclusive, so rectangles that only share an edge do not overlap: with one
// ending at column 5 and the next starting there, 5 < 5 is false.
bool Overlap(const TRect& a, const TRect& b) {
    return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
           std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

// Records what the game paints.
class RecordingCanvas : public GameCanvas {
public:
    // Pieces of the picture and of the stone both land here, by destination only, because the
    // coverage test asks where something was painted and not what.
    std::vector<TRect> Copied;
    std::vector<std::pair<TRect, RgbColour>> Filled;
    void CopyPicture(const TRect&, const TRect& dest) override { Copied.push_back(dest); }
    void StretchStone(const TRect& dest) override { Copied.push_back(dest); }
    void FillRect(const TRect& rect, RgbColour colour) override { Filled.push_back({rect, colour}); }
};

} // namespace

TEST(BoardPainting, WhatNoCellCoversIsLeftInPiecesThatNeitherOverlapNorMissAPixel) {
    struct Case {
        const char* name;
        TRect area;
        std::vector<TRect> covered;
        int64_t left;
    };
    // The last number is the count of pixels left, worked out by hand. The cell half outside
    // covers only 2 x 2 pixels of the area, leaving 96. The sliding and the resting cell together
    // cover 7 x 5 = 35, not 25 + 25, because their shared columns count once.
    const std::vector<Case> cases = {
        {"nothing covered", {0, 0, 10, 10}, {}, 100},
        {"all covered", {0, 0, 10, 10}, {{-5, -5, 20, 20}}, 0},
        {"a hole in the middle", {0, 0, 10, 10}, {{2, 3, 6, 7}}, 100 - 16},
        {"a cell half outside", {0, 0, 10, 10}, {{8, 8, 12, 12}}, 96},
        {"two cells side by side", {0, 0, 10, 10}, {{0, 0, 5, 10}, {5, 0, 9, 10}}, 10},
        {"a sliding cell over a resting one", {0, 0, 10, 10}, {{0, 0, 5, 5}, {2, 0, 7, 5}}, 100 - 35},
        {"an empty area", {4, 4, 4, 9}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TRect> parts = Uncovered(c.area, c.covered);
        EXPECT_EQ(Area(parts), c.left);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // Parts without a surface would not change the sum, so they are ruled out here; for
            // the empty area this means that no part may come back at all.
            EXPECT_GT(parts[i].Width(), 0);
            EXPECT_GT(parts[i].Height(), 0);
            for (const TRect& cell : c.covered)
                EXPECT_FALSE(Overlap(parts[i], cell));
            // The sum alone would miss a gap made up for by an overlap, so each pair of parts is
            // compared once.
            for (std::size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(Overlap(parts[i], parts[j]));
        }
    }
}

TEST(BoardPainting, CardColoursReadRedFirstAndSystemColoursComeFromThePlatform) {
    // This palette puts the index into the red byte and a fixed 0x42 into the blue one, so a
    // result shows both that the palette was asked and for which index: 5 gives 0x050042. Black
    // for index 31 shows that its answer was not used there.
    const SystemPalette palette = [](uint32_t index) { return RgbColour{0x010000u * index + 0x42}; };
    struct Case {
        uint32_t value;
        RgbColour colour;
    };
    const std::vector<Case> cases = {
        {0x00102030, 0x302010},                         // low byte red
        {0x00FF0000, 0x0000FF},                         // blue
        {0x80000005, 0x050042},                         // system colour 5
        {0x8000001E, 0x1E0042},                         // the last one, 30
        {0x8000001F, 0x000000},                         // beyond: black
        {0x800000FF, 0x000000}, {0xFF00000F, 0x0F0042}, // only the low byte names the index
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveCardColour(c.value, palette), c.colour) << std::hex << c.value;
    EXPECT_EQ(ClassicSystemColour(15), 0xD4D0C8u);
    EXPECT_EQ(ClassicSystemColour(31), 0u);
}

TEST(BoardPainting, TheStoneStretchesByNearestNeighbour) {
    GamePicture stone{2, 2, {}};
    // Four pixels of four bytes each.
    stone.Pixels.resize(16);
    auto* p = reinterpret_cast<uint32_t*>(stone.Pixels.data());
    p[0] = 1, p[1] = 2, p[2] = 3, p[3] = 4;
    // Each target column x takes source column x * 2 / 5, rounded down, which gives 0, 0, 0, 1, 1;
    // the three rows take 0, 0, 1 in the same way.
    const GamePicture wide = StretchNearest(stone, 5, 3);
    const auto* w = reinterpret_cast<const uint32_t*>(wide.Pixels.data());
    // Rows and columns are repeated, never blended.
    EXPECT_EQ(std::vector<uint32_t>(w, w + 15),
              (std::vector<uint32_t>{1, 1, 1, 2, 2, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4}));
    EXPECT_TRUE(StretchNearest(stone, 0, 3).Empty());
}

TEST(BoardPainting, EveryPixelAskedForIsPaintedWithTheCardsBackgroundWhereNoCellIs) {
    FakeGame fake;
    CardRead card = Card(5000, 0);
    card.trailer->BackColor = 0x8000000F; // the system's button face
    ASSERT_TRUE(fake.Start(card));
    RecordingCanvas canvas;
    const TRect area{0, 0, 200, 120}; // the 120 x 90 picture and beyond
    fake.game.PaintBoard(canvas, area);
    // Without a fill the colour check in the loop below would pass without having looked at
    // anything.
    ASSERT_FALSE(canvas.Filled.empty());
    std::vector<TRect> all = canvas.Copied;
    for (const auto& [rect, colour] : canvas.Filled) {
        EXPECT_EQ(colour, 0xD4D0C8u);
        all.push_back(rect);
    }
    // The area has 24000 pixels and the picture at most 10800 of them, so the rest has to come
    // from the background fills.
    EXPECT_EQ(Area(all), int64_t{200} * 120);

    // Before a card is read the board area is the window's grey.
    FakeGame before;
    RecordingCanvas empty;
    before.game.PaintBoard(empty, area);
    // The first fill is read next, so a wrong count must end the test here.
    ASSERT_EQ(empty.Filled.size(), 1u);
    EXPECT_EQ(empty.Filled[0].second, TheGameWindow().BoardColourBeforeCard);
}
