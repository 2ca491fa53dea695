// The card read, and its picture decoded, on a thread of its own while the window is being built:
// decoding overlaps the start of the window instead of following it. What is read and where a
// failure stops the read is the player's one rule (game/cardread.h).
#pragma once

#include "game/cardread.h"

#include <string>

// Reads the card at the end of the file at path and decodes its picture as the window would, so it
// may run on any thread.
CardAhead ReadCardAhead(const std::string& path);

// The trailer and the payloads alone, read in the order the player reads them.
CardRead ReadCardAt(const std::string& path);
