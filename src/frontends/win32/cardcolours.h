// Card colours to GDI colours, system colours from the desktop's own scheme.
#pragma once

#include "game/cardcolour.h"

#include <windows.h>
#include <cstdint>

// The desktop's colour for a system colour index.
RgbColour DesktopSystemColour(uint32_t index);
COLORREF ColourOfCardValue(uint32_t value);
