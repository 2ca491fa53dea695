// The board modes as the board lays them out: where the gap sits and how many stones there are.
#include "boardmodes.h"

#include <array>

std::span<const BoardModeChoice> boardModeChoices() {
    static constexpr std::array<BoardModeChoice, 3> choices{{
        {1, "Gap in the bottom-right corner", "The bottom-right tile is left out; every other tile slides."},
        {2, "Gap anywhere else, a few stones on larger boards",
         "The gap falls anywhere but the bottom-right corner; boards of 20 tiles or more get a stone "
         "that never moves, and one more for each full 40 tiles."},
        {3, "Gap anywhere, more stones",
         "The gap falls anywhere; every board gets a stone that never moves, and one more for each full "
         "20 tiles."},
    }};
    return choices;
}
