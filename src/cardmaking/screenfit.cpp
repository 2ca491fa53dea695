// The default picture size worked out from a small laptop's screen and the player's window.
#include "cardmaking/screenfit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

// The smallest common laptop screen.
constexpr int32_t screenWidth = 1366;
constexpr int32_t screenHeight = 768;
// What desktops take from it: a task bar or top bar (GNOME 32, Cinnamon 40, KDE Plasma 44 pixels)
// and, on Ubuntu, a dock on the left (about 70 pixels).
constexpr int32_t desktopBar = 48;
constexpr int32_t sideDock = 72;
// The window manager's frame: the tallest common title bar (GNOME's, 37 pixels) and thin borders.
constexpr int32_t titleBar = 37;
constexpr int32_t border = 4;
// The player's own window around the board: its menu bar and its status bar, 18 and 19 pixels
// under a plain X server at 96 dots an inch; desktop themes with larger fonts make them taller.
constexpr int32_t menuBar = 26;
constexpr int32_t statusBar = 23;

// The multiple of step closest to value among those from low to high, the smaller on a tie; none
// when no multiple lies in that range.
std::optional<int32_t> nearestMultiple(double value, int32_t step, int32_t low, int32_t high) {
    if (step < 1)
        return std::nullopt;
    const int32_t first = (std::max(low, step) + step - 1) / step * step, last = high / step * step;
    if (first > last)
        return std::nullopt;
    const auto below = std::clamp(static_cast<int32_t>(std::floor(value / step)) * step, first, last);
    const auto above = std::clamp(below + step, first, last);
    return std::abs(value - below) <= std::abs(value - above) ? below : above;
}

} // namespace

PictureSize defaultFitBox() {
    const int32_t width = screenWidth - sideDock - 2 * border;
    const int32_t height = screenHeight - desktopBar - titleBar - border - menuBar - statusBar;
    return {width, height};
}

PictureSize fitWithin(PictureSize size, PictureSize box) {
    if (size.width <= box.width && size.height <= box.height)
        return size;
    const double scale =
        std::min(static_cast<double>(box.width) / size.width, static_cast<double>(box.height) / size.height);
    const auto shrink = [scale](int32_t side, int32_t limit) {
        return std::clamp(static_cast<int32_t>(std::lround(side * scale)), 1, limit);
    };
    return {shrink(size.width, box.width), shrink(size.height, box.height)};
}

CardPictureSize cardPictureSize(PictureSize whole, const PictureFit& fit, int32_t cols, int32_t rows) {
    if (!fit.enabled || whole.width < 1 || whole.height < 1)
        return {whole};
    const PictureSize box = fit.box;
    const PictureSize fitted = fitWithin(whole, box);
    const double widthScale = static_cast<double>(box.width) / whole.width,
                 heightScale = static_cast<double>(box.height) / whole.height;
    if (fitted != whole) {
        const double scale = std::min(widthScale, heightScale);
        const int32_t widest = std::min(box.width, whole.width), tallest = std::min(box.height, whole.height);
        return {{nearestMultiple(whole.width * scale, cols, 1, widest).value_or(fitted.width),
                 nearestMultiple(whole.height * scale, rows, 1, tallest).value_or(fitted.height)}};
    }
    const int32_t narrowest = std::min(kNarrowestGameWindow, box.width);
    if (whole.width >= narrowest)
        return {whole};
    // As wide as the window needs, unless the box's height stops the picture first.
    const double toNarrowest = static_cast<double>(narrowest) / whole.width;
    const bool heightStops = heightScale < toNarrowest;
    const double scale = heightStops ? heightScale : toNarrowest;
    if (scale <= 1.0)
        return {whole};
    const int32_t lowest = heightStops ? static_cast<int32_t>(std::floor(whole.width * scale)) : narrowest;
    const auto width = nearestMultiple(whole.width * scale, cols, lowest, box.width);
    const auto height = nearestMultiple(whole.height * scale, rows, 1, box.height);
    const PictureSize size{width.value_or(static_cast<int32_t>(std::lround(whole.width * scale))),
                           height.value_or(static_cast<int32_t>(std::lround(whole.height * scale)))};
    return {size, size != whole};
}
