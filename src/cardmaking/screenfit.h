// The size a card's picture is fitted to, so the whole game window shows on a small laptop.
#pragma once

#include <cstdint>

struct PictureSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const PictureSize&) const = default;
};

// The largest picture whose game window fits a 1366 x 768 laptop's work area with a desktop's
// task bar, a side dock and the window's own frame, menu bar and status bar.
PictureSize defaultFitBox();

// size shrunk, keeping its aspect ratio, until it fits within box; never enlarged.
PictureSize fitWithin(PictureSize size, PictureSize box);
