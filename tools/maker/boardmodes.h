// The board modes in words: what each does to the gap and the stones, never just a number.
#pragma once

#include <span>

struct BoardModeChoice {
    int mode;
    const char* name;   // what the choice reads
    const char* detail; // a sentence more, for the tip and the preview's note
};

// Modes 1 to 3, in that order.
std::span<const BoardModeChoice> boardModeChoices();
