// Where the game window goes on the desktop: pure arithmetic on rectangles, so both front ends
// place it alike. The outer rectangle is the whole window, frame, menu bar and status bar included.
#pragma once

#include "puzzle/trect.h"

#include <cstdint>

struct WindowPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const WindowPoint&) const = default;
};

// The window's top-left corner centred on the work area. A window larger than the area keeps its
// title bar and menus on screen: its corner stays inside the area and the rest hangs off the
// right and bottom.
WindowPoint CentredOnWorkArea(const TRect& workArea, int32_t outerWidth, int32_t outerHeight);

// True when any part of the window lies outside the work area.
bool LiesOutsideWorkArea(const TRect& workArea, const TRect& outer);
