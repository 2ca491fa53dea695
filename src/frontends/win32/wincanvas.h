// Draws the board's cells onto a window's device context straight from the game's 32-bit picture.
#pragma once

#include "game/boardpainting.h"
#include "game/gamepicture.h"

#include <windows.h>

class WinCanvas : public GameCanvas {
public:
    // stone may be empty (then stones are not drawn). stretchedStone keeps the stone stretched to a
    // cell's size from one paint to the next, since every stone of a board has the cell's size.
    WinCanvas(HDC dc, const GamePicture& picture, const GamePicture& stone, GamePicture& stretchedStone);

    void CopyPicture(const TRect& source, const TRect& dest) override;
    void StretchStone(const TRect& dest) override;
    void FillRect(const TRect& rect, RgbColour colour) override;

private:
    HDC dc;
    const GamePicture& picture;
    const GamePicture& stone;
    GamePicture& stretchedStone;
};

// Copies the rectangle (x, y, width, height) of picture to the device context at (toX, toY),
// clipped to the picture; no scaling, no colour conversion (a 32-bit top-down DIB).
void DrawPicturePart(HDC dc, const GamePicture& picture, int32_t x, int32_t y, int32_t width, int32_t height,
                     int32_t toX, int32_t toY);

// from stretched to width x height, each pixel the nearest one of from (rows and columns dropped or
// repeated, never blended).
// The BITMAPINFO of a top-down 32-bit DIB of the given size.
BITMAPINFO TopDownInfo(int32_t width, int32_t height);
