// The solved board as the player draws it: the picture cut into tiles with their bevels, the
// stones and the gap on the background colour.
#pragma once

#include <QImage>
#include <cstdint>

struct BoardPreview {
    QImage board;   // Format_RGB32, the picture's size
    int stones = 0; // stone tiles on this board
    int gapCol = 0;
    int gapRow = 0;
};

// picture as the card will show it, before the board cuts it; backColor in the card's layout.
// Modes 2 and 3 place the gap and the stones at random: the preview shows one such board, the
// same one for the same settings.
BoardPreview drawBoardPreview(const QImage& picture, int cols, int rows, int mode, uint32_t backColor);
