// The default picture size worked out from a small laptop's screen and the player's window.
#include "cardmaking/screenfit.h"

#include <algorithm>
#include <cmath>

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
