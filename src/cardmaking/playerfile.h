// Recognising a Tilvaro player, and a card, by the player's mark.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct PlayerCheck {
    std::optional<std::string> refusal; // set: not a Tilvaro player, and why
    uint64_t executableEnd = 0;         // where the player's own file ends (its ELF or PE image)
};

// Looks through an open file's section headers for the player's note (card/playermark.h): a Linux
// player's ELF note, or a 64-bit x86 Windows player's PE section.
PlayerCheck checkPlayerFile(int fd, uint64_t fileSize);
