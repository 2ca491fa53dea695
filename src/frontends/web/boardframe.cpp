// Copying the game's 32-bit pictures (blue, green, red, unused in memory) into RGBA rows.
#include "boardframe.h"

#include <algorithm>

void BoardFrame::Resize(int32_t newWidth, int32_t newHeight) {
    width = std::max(0, newWidth);
    height = std::max(0, newHeight);
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0xFF);
}

void BoardFrame::DrawFrom(const GamePicture* newPicture, const GamePicture* newStone) {
    picture = newPicture;
    stone = newStone;
}

void BoardFrame::FillRect(const TRect& rect, RgbColour rgb) {
    const int32_t x0 = std::max(0, rect.Left), x1 = std::min(width, rect.Right);
    const int32_t y0 = std::max(0, rect.Top), y1 = std::min(height, rect.Bottom);
    for (int32_t y = y0; y < y1; ++y) {
        uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * width + x0) * 4;
        for (int32_t x = x0; x < x1; ++x, p += 4) {
            p[0] = static_cast<uint8_t>(rgb >> 16);
            p[1] = static_cast<uint8_t>(rgb >> 8);
            p[2] = static_cast<uint8_t>(rgb);
            p[3] = 0xFF;
        }
    }
}

void BoardFrame::Blit(const GamePicture& from, int32_t x, int32_t y, int32_t w, int32_t h, int32_t toX,
                      int32_t toY) {
    if (from.Empty())
        return;
    // Clipped to the source first, then to the frame, moving both corners alike.
    int32_t left = std::max({0, x, x - toX});
    int32_t top = std::max({0, y, y - toY});
    const int32_t right = std::min({from.Width, x + w, x - toX + width});
    const int32_t bottom = std::min({from.Height, y + h, y - toY + height});
    for (int32_t row = top; row < bottom; ++row) {
        const uint8_t* s = from.Row(row) + static_cast<std::ptrdiff_t>(left) * 4;
        uint8_t* d =
            pixels.data() +
            (static_cast<std::size_t>(row - y + toY) * width + static_cast<std::size_t>(left - x + toX)) * 4;
        for (int32_t col = left; col < right; ++col, s += 4, d += 4) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = 0xFF;
        }
    }
}

void BoardFrame::CopyPicture(const TRect& source, const TRect& dest) {
    if (picture == nullptr)
        return;
    Blit(*picture, source.Left, source.Top, std::min(source.Width(), dest.Width()),
         std::min(source.Height(), dest.Height()), dest.Left, dest.Top);
}

void BoardFrame::StretchStone(const TRect& dest) {
    if (stone == nullptr || stone->Empty() || dest.Width() <= 0 || dest.Height() <= 0)
        return;
    if (stretchedStone.Width != dest.Width() || stretchedStone.Height != dest.Height())
        stretchedStone = StretchNearest(*stone, dest.Width(), dest.Height());
    Blit(stretchedStone, 0, 0, dest.Width(), dest.Height(), dest.Left, dest.Top);
}

std::vector<uint8_t> RgbaOf(const GamePicture& picture) {
    std::vector<uint8_t> rgba(picture.Pixels.size());
    for (std::size_t i = 0; i + 3 < picture.Pixels.size(); i += 4) {
        rgba[i] = picture.Pixels[i + 2];
        rgba[i + 1] = picture.Pixels[i + 1];
        rgba[i + 2] = picture.Pixels[i];
        rgba[i + 3] = 0xFF;
    }
    return rgba;
}
