// Drawing one cell: the gap draws nothing, a stone stretches its texture, a tile copies its picture.
#include "puzzle/ttombol.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Draws single cells onto a canvas that records calls instead of painting, then compares the
// recorded list with the expected one. Draw picks between two canvas calls by the cell's number,
// and makes neither when the cell is hidden or the picture pointer is null. An empty list is
// therefore a real expectation.
struct Call {
    bool Stone;
    TRect Source;
    TRect Dest;
    bool operator==(const Call&) const = default;
};

class RecordingCanvas : public TileCanvas {
public:
    void CopyPicture(const TRect& source, const TRect& dest) override {
        Calls.push_back({false, source, dest});
    }
    // A stone call carries no source, so an empty rectangle stands in and the two kinds of call
    // compare alike.
    void StretchStone(const TRect& dest) override { Calls.push_back({true, {}, dest}); }
    std::vector<Call> Calls;
};

TEST(TTombol, DrawShowsWhatTheCellHolds) {
    const TRect dest{40, 20, 60, 30};
    const TRect source{0, 10, 20, 20};
    struct Case {
        const char* Name;
        int32_t Number;
        bool Visible;
        bool WithPicture;
        std::vector<Call> Expected;
    };
    const Case cases[] = {
        {"tile", 5, true, true, {{false, source, dest}}},
        {"stone", -1, true, true, {{true, {}, dest}}},
        {"gap", 0, false, true, {}},
        {"hidden tile", 7, false, true, {}},
        {"tile without picture", 5, true, false, {}},
        {"stone without picture", -1, true, false, {}},
    };
    uint8_t pixel[3] = {};
    const PictureView picture{1, 1, pixel, 3};
    for (const auto& c : cases) {
        TTombol cell(c.Number, 2, 2, dest);
        cell.Source = source;
        cell.Visible = c.Visible;
        RecordingCanvas canvas;
        cell.Draw(canvas, c.WithPicture ? &picture : nullptr);
        EXPECT_EQ(canvas.Calls, c.Expected) << c.Name;
    }
}

} // namespace
