// The background under and between the cells, and the stone's stretch.
#include "game/boardpainting.h"

#include <algorithm>

std::vector<TRect> Uncovered(const TRect& area, const std::vector<TRect>& covered) {
    std::vector<TRect> parts;
    if (area.Width() > 0 && area.Height() > 0)
        parts.push_back(area);
    for (const TRect& c : covered) {
        std::vector<TRect> left;
        for (const TRect& p : parts) {
            const TRect cut{std::max(p.Left, c.Left), std::max(p.Top, c.Top), std::min(p.Right, c.Right),
                            std::min(p.Bottom, c.Bottom)};
            if (cut.Left >= cut.Right || cut.Top >= cut.Bottom) {
                left.push_back(p);
                continue;
            }
            // The bands above and below the cut take the part's whole width, those beside it only
            // the cut's height.
            if (p.Top < cut.Top)
                left.push_back(TRect{p.Left, p.Top, p.Right, cut.Top});
            if (cut.Bottom < p.Bottom)
                left.push_back(TRect{p.Left, cut.Bottom, p.Right, p.Bottom});
            if (p.Left < cut.Left)
                left.push_back(TRect{p.Left, cut.Top, cut.Left, cut.Bottom});
            if (cut.Right < p.Right)
                left.push_back(TRect{cut.Right, cut.Top, p.Right, cut.Bottom});
        }
        parts = std::move(left);
    }
    return parts;
}

GamePicture StretchNearest(const GamePicture& from, int32_t width, int32_t height) {
    GamePicture to{width, height, {}};
    if (from.Empty() || width <= 0 || height <= 0)
        return to;
    to.Pixels.resize(static_cast<std::size_t>(to.Stride()) * static_cast<std::size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        const auto* source =
            reinterpret_cast<const uint32_t*>(from.Row(NearestSource(y, height, from.Height)));
        auto* row =
            reinterpret_cast<uint32_t*>(to.Pixels.data() + static_cast<std::ptrdiff_t>(y) * to.Stride());
        for (int32_t x = 0; x < width; ++x)
            row[x] = source[NearestSource(x, width, from.Width)];
    }
    return to;
}
