// The About box: the product, its version, the rights notice, the maker's link and the JPEG
// acknowledgement; a modal dialog made anew for every showing.
#pragma once

#include <windows.h>

// Shows the box over owner and returns when it has been closed.
void ShowAboutBox(HWND owner);
