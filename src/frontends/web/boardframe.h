// The board as the page's canvas shows it: RGBA pixels the game's cells are copied into, one
// picture pixel to one canvas pixel, then handed to the canvas a rectangle at a time.
#pragma once

#include "game/boardpainting.h"
#include "game/gamepicture.h"

#include <cstdint>
#include <vector>

class BoardFrame : public GameCanvas {
public:
    void Resize(int32_t width, int32_t height);
    int32_t Width() const { return width; }
    int32_t Height() const { return height; }
    const uint8_t* Pixels() const { return pixels.data(); }

    // What CopyPicture and StretchStone draw from; either may be null (nothing is drawn).
    void DrawFrom(const GamePicture* picture, const GamePicture* stone);

    void CopyPicture(const TRect& source, const TRect& dest) override;
    void StretchStone(const TRect& dest) override;
    void FillRect(const TRect& rect, RgbColour colour) override;

private:
    // Copies width × height pixels of from at (x, y), clipped to both, to (toX, toY).
    void Blit(const GamePicture& from, int32_t x, int32_t y, int32_t width, int32_t height, int32_t toX,
              int32_t toY);

    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
    const GamePicture* picture = nullptr;
    const GamePicture* stone = nullptr;
    GamePicture stretchedStone;
};

// The game's picture as RGBA rows (opaque).
std::vector<uint8_t> RgbaOf(const GamePicture& picture);
