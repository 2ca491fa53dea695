// The card read, and its picture decoded, on a thread of its own while the window is being built:
// decoding overlaps the start of the window instead of following it.
#pragma once

#include "game/gamefiles.h"
#include "game/gamepicture.h"

#include <optional>
#include <string>

struct CardAhead {
    CardRead card;
    // The card's picture as the window will show it; nullopt for a card without one and for a
    // picture that does not decode, which the window then reads and refuses as any other.
    std::optional<GamePicture> picture;
};

// Reads the card at the end of the file at path. Uses the COM library on its own terms, so it may
// run on any thread.
CardAhead ReadCardAhead(const std::string& path);

// The trailer and the payloads alone, read in the order the player reads them.
CardRead ReadCardAt(const std::string& path);
