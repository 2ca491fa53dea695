// The game's small rules: clock texts, the congratulation, the numbered squares' size, the slide plan, the key backlog.
#include "game/elapsedtime.h"
#include "game/keybacklog.h"
#include "game/numericpicture.h"
#include "game/slideplan.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

TEST(ElapsedTime, FormatsHoursMinutesSecondsWithPaddingAndSigns) {
    struct Case {
        int32_t seconds;
        const char* text;
    };
    const Case cases[] = {{0, "00:00:00"},    {5, "00:00:05"},     {59, "00:00:59"},      {3599, "00:59:59"},
                          {3600, "01:00:00"}, {3661, "01:01:01"},  {360000, "100:00:00"}, {-80, "00:-01:-20"},
                          {-5, "00:00:-05"},  {-3600, "-01:00:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatElapsedTime(c.seconds), c.text) << c.seconds;
}

TEST(ElapsedTime, CongratulationLeavesOutZeroPartsAndKeepsTheUnitSpaces) {
    const std::string opening = "Congratulations. You have solved the puzzle in ";
    struct Case {
        int32_t seconds;
        const char* tail;
    };
    const Case cases[] = {{3725, "1 hour 2 minutes 5 seconds "},
                          {60, "1 minute "},
                          {7201, "2 hours 1 second "},
                          {59, "59 seconds "},
                          {3600, "1 hour "},
                          {0, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(CongratulationText(c.seconds), opening + c.tail) << c.seconds;
}

TEST(ElapsedTime, StatusPanelsNameRowsFirst) {
    EXPECT_EQ(BoardSizePanelText(3, 7), "7 x 3 (21 pieces)");
    EXPECT_EQ(BoardSizePanelText(5, 4), "4 x 5 (20 pieces)");
    EXPECT_EQ(ElapsedPanelText(0), "Elapsed time: 00:00:00");
}

TEST(NumericPicture, CellFitsTheBoardPlusThreeSpareCellsOnTheScreen) {
    struct Case {
        int32_t screenW, screenH, cols, rows;
        int32_t cell, width, height, points;
    };
    const Case cases[] = {{1024, 768, 4, 4, 109, 436, 436, 36},
                          {1024, 768, 20, 20, 33, 660, 660, 11},
                          {800, 600, 3, 20, 26, 78, 520, 8}};
    for (const auto& c : cases) {
        const NumericGeometry g = NumericPictureGeometry(c.screenW, c.screenH, c.cols, c.rows);
        EXPECT_EQ(g.Cell, c.cell);
        EXPECT_EQ(g.Width, c.width);
        EXPECT_EQ(g.Height, c.height);
        EXPECT_EQ(g.FontPoints, c.points);
    }
    EXPECT_EQ(FontPixelsForPoints(36), 48);
    EXPECT_EQ(FontPixelsForPoints(8), 11);  // 10.67 rounds up
    EXPECT_EQ(FontPixelsForPoints(11), 15); // 14.67 rounds up
}

TEST(SlidePlan, MovesTheLineBetweenGapAndTargetTowardTheGap) {
    struct Case {
        int32_t gapCol, gapRow, cellCol, cellRow;
        SlideDirection direction;
        std::vector<CellPos> cells;
    };
    const Case cases[] = {
        {1, 0, 1, 3, SlideDirection::Up, {{1, 1}, {1, 2}, {1, 3}}},
        {1, 3, 1, 0, SlideDirection::Down, {{1, 2}, {1, 1}, {1, 0}}},
        {0, 2, 2, 2, SlideDirection::Left, {{1, 2}, {2, 2}}},
        {3, 2, 2, 2, SlideDirection::Right, {{2, 2}}},
        {1, 1, 2, 2, SlideDirection::None, {}},  // neither row nor column
        {1, 1, 1, 1, SlideDirection::None, {}},  // the gap itself
        {3, 1, 4, 1, SlideDirection::None, {}},  // past the last column
        {1, 0, 1, -1, SlideDirection::None, {}}, // above the board
        {1, 3, 1, 4, SlideDirection::None, {}},  // below the board
    };
    for (const auto& c : cases) {
        const SlidePlan plan = PlanSlide(c.gapCol, c.gapRow, 4, 4, c.cellCol, c.cellRow);
        EXPECT_EQ(plan.Direction, c.direction) << c.cellCol << "," << c.cellRow;
        EXPECT_EQ(plan.Cells, c.cells) << c.cellCol << "," << c.cellRow;
    }
}

TEST(SlidePlan, FramesStopShortOfTheTileAndSmallTilesStillArrive) {
    struct Case {
        int32_t tileSize, step;
        std::size_t frames;
        int32_t last;
    };
    const Case cases[] = {{109, 7, 16, 105}, {90, 6, 15, 84}, {30, 2, 15, 28}, {10, 1, 10, 9}, {1, 1, 1, 0}};
    for (const auto& c : cases) {
        const std::vector<int32_t> offsets = FrameOffsets(c.tileSize);
        EXPECT_EQ(SlideStep(c.tileSize), c.step);
        ASSERT_EQ(offsets.size(), c.frames) << c.tileSize;
        EXPECT_EQ(offsets.front(), 0);
        EXPECT_EQ(offsets.back(), c.last);
    }
}

TEST(SlidePlan, FrameRectangleRunsFromTheLeadEdgeToStepPastTheTarget) {
    const TRect target{30, 60, 60, 90};
    struct Case {
        SlideDirection direction;
        TRect leadTile;
        TRect frame;
    };
    // 30-pixel cells; the target is column 1, row 2; the lead tile is the gap's neighbour, shifted by 4.
    const Case cases[] = {
        {SlideDirection::Up, {30, 30, 60, 60}, {30, 26, 60, 92}},     // gap in row 0
        {SlideDirection::Down, {30, 90, 60, 120}, {30, 58, 60, 124}}, // gap in row 4
        {SlideDirection::Left, {30, 60, 60, 90}, {26, 60, 62, 90}},   // gap in column 0
        {SlideDirection::Right, {60, 60, 90, 90}, {28, 60, 94, 90}},  // gap in column 3
    };
    for (const auto& c : cases) {
        const TRect shifted = ShiftToward(c.leadTile, c.direction, 4);
        EXPECT_EQ(FrameRect(c.direction, target, LeadEdge(shifted, c.direction), 2), c.frame);
    }
    EXPECT_EQ(LineCellRect(SlideDirection::Up, target, 2), (TRect{30, 58, 60, 90}));
    EXPECT_EQ(LineCellRect(SlideDirection::Right, target, 2), (TRect{28, 60, 60, 90}));
}

TEST(SlidePlan, RedrawRunsFromTopOrLeftWhateverTheDirection) {
    const SlidePlan down = PlanSlide(1, 3, 4, 4, 1, 1);
    EXPECT_EQ(RedrawOrder(down, 1, 3), (std::vector<CellPos>{{1, 1}, {1, 2}, {1, 3}}));
    const SlidePlan left = PlanSlide(0, 2, 4, 4, 2, 2);
    EXPECT_EQ(RedrawOrder(left, 0, 2), (std::vector<CellPos>{{0, 2}, {1, 2}, {2, 2}}));
}

namespace {

// The window's thread handling keys one after the other, each admitted key taking a slide.
struct KeyRun {
    int admitted = 0;
    uint32_t longestWait = 0; // of an admitted key, from its press to its handling
    uint32_t freeAt = 0;      // when the window is ready for what came after the keys
};

KeyRun HandleKeys(const std::vector<uint32_t>& presses, uint32_t slide, uint32_t displayAhead,
                  bool autoRepeat = true) {
    KeyBacklog backlog;
    KeyRun run;
    uint32_t now = 0;
    for (const uint32_t pressed : presses) {
        now = std::max(now, pressed);
        if (!backlog.Admit(pressed + displayAhead, now, autoRepeat))
            continue;
        ++run.admitted;
        run.longestWait = std::max(run.longestWait, now - pressed);
        const uint32_t started = now;
        now += slide;
        backlog.Handled(started, now);
    }
    run.freeAt = now;
    return run;
}

std::vector<uint32_t> Presses(uint32_t first, int count, uint32_t every) {
    std::vector<uint32_t> presses;
    for (int i = 0; i < count; ++i)
        presses.push_back(first + static_cast<uint32_t>(i) * every);
    return presses;
}

} // namespace

TEST(KeyBacklog, KeysTypedAheadAreKeptButARepeatingKeyBuildsNoBacklog) {
    struct Case {
        const char* name;
        std::vector<uint32_t> presses;
        uint32_t slide;
        int fewestAdmitted, mostAdmitted;
        uint32_t mostLag; // from the last press to a free window
    };
    std::vector<uint32_t> typedAhead = {1000, 1010, 1020, 1030};
    std::vector<uint32_t> afterPause = Presses(1000, 100, 6);
    afterPause.push_back(5000);
    const Case cases[] = {
        {"keys at leisure", Presses(1000, 20, 400), 48, 20, 20, 48},
        {"three keys typed during one slide", typedAhead, 48, 4, 4, 4 * 48},
        {"two keys during a slow slide", {1000, 1100, 1200}, 300, 3, 3, 3 * 300},
        // 1,000 keys in 5.8 s: the window keeps up within a few slides instead of 48 s.
        {"a held key", Presses(1000, 1000, 6), 48, 100, 200, 5 * 48},
        {"a key after the flood", afterPause, 48, 2, 100, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The display's clock is its own, and ours may wrap around while keys come.
        for (const uint32_t displayAhead : {0u, 123456u, 0xFFFFFF00u}) {
            const KeyRun run = HandleKeys(c.presses, c.slide, displayAhead);
            EXPECT_GE(run.admitted, c.fewestAdmitted);
            EXPECT_LE(run.admitted, c.mostAdmitted);
            EXPECT_LE(run.freeAt - c.presses.back(), c.mostLag);
            EXPECT_LE(run.longestWait, std::max(3 * c.slide, 100u) + c.slide);
        }
    }
}

// Twenty keys typed 40 ms apart to solve a board, behind slides of 120 ms: each is a decision,
// and losing one leaves the board unsolved.
TEST(KeyBacklog, DistinctPressesAreNeverLetGoHoweverLateTheyArrive) {
    const std::vector<uint32_t> presses = Presses(1000, 20, 40);
    for (const uint32_t displayAhead : {0u, 0xFFFFFF00u}) {
        const KeyRun run = HandleKeys(presses, 120, displayAhead, false);
        EXPECT_EQ(run.admitted, 20);
        EXPECT_EQ(run.freeAt, 1000u + 20 * 120);
    }
    // The same keys as a held key's repeats build no such backlog.
    EXPECT_LT(HandleKeys(presses, 120, 0, true).admitted, 20);
}

TEST(KeyBacklog, AKeyWithoutAStampIsAlwaysHandled) {
    KeyBacklog backlog;
    for (uint32_t now = 0; now < 100'000; now += 10'000)
        EXPECT_TRUE(backlog.Admit(0, now));
}
