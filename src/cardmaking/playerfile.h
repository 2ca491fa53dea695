// Recognising a Tilvaro player, and a card, by the player's mark.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct PlayerCheck {
    std::optional<std::string> refusal; // set: not a Tilvaro player, and why
    uint64_t executableEnd = 0;         // where the player's own file ends (its ELF image)
};

// Looks through an open file's ELF section headers for the player's note (card/playermark.h).
PlayerCheck checkPlayerFile(int fd, uint64_t fileSize);
