// Where the game window goes on the desktop.
#include "game/placement.h"

#include <algorithm>

// Places a window by its outer size: half the spare room goes before it, and max turns the
// negative start of an oversized window into the area's own edge.
WindowPoint CentredOnWorkArea(const TRect& workArea, int32_t outerWidth, int32_t outerHeight) {
    return WindowPoint{std::max(workArea.Left, workArea.Left + (workArea.Width() - outerWidth) / 2),
                       std::max(workArea.Top, workArea.Top + (workArea.Height() - outerHeight) / 2)};
}

bool LiesOutsideWorkArea(const TRect& workArea, const TRect& outer) {
    // Strict comparisons: a window exactly filling the area is not outside.
    return outer.Right > workArea.Right || outer.Bottom > workArea.Bottom || outer.Left < workArea.Left ||
           outer.Top < workArea.Top;
}
