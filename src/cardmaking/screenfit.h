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

// The game window is exactly as wide as its picture. Its status bar's three panels, of 175, 150 and
// 200 pixels, are the widest thing in it: the menu bar's three menus need less than half of that,
// and a title bar that wide has room for its caption and buttons. A narrower window cuts the panels
// and folds the menus away.
inline constexpr int32_t kNarrowestGameWindow = 175 + 150 + 200;

struct PictureFit {
    bool enabled = true; // false: the picture keeps its own size
    PictureSize box = defaultFitBox();
};

struct CardPictureSize {
    PictureSize size;
    bool enlarged = false; // true: made larger so the game window shows whole
};

// The size a picture of size whole is shown at on a board of cols x rows. A picture larger than the
// box is shrunk into it; one too narrow for the game window is enlarged until it is as wide as that
// window needs (or as the box allows), keeping its shape within the box. Either way the new size
// divides by the columns and the rows, the closest such size, so no strip of background shows
// beside the tiles; a shrunk size also stays within the box and the picture's own size. A picture
// that needs neither keeps its size.
CardPictureSize cardPictureSize(PictureSize whole, const PictureFit& fit, int32_t cols, int32_t rows);
