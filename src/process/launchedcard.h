// The card a portable card's launcher hands to the player.
#pragma once

#include <optional>
#include <string>

// A portable card's launcher runs the player from an unpacked runtime, not from the card, so the
// player's own executable is not the card. The launcher keeps the card open and names the descriptor
// in TILVARO_CARD_FD; this returns a path that opens that same file ("/proc/self/fd/N"), or nullopt
// when no launcher started the player or the variable names no open regular file. The variable is
// removed and the descriptor marked close-on-exec, so programs the player starts inherit neither.
std::optional<std::string> launchedCardPath();
