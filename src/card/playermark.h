// The mark that tells a Tilvaro player (and so a card) from any other program: an ELF note the
// player carries in a section of its own, which the card writer looks for before appending a card.
#pragma once

#include <cstdint>

inline constexpr char kPlayerNoteSection[] = ".note.tilvaro.player";
inline constexpr char kPlayerNoteName[8] = "Tilvaro";
inline constexpr uint32_t kPlayerNoteType = 0x564C4954; // "TILV"
// The note's content: the card layout the player reads (a 532-byte trailer after tune and picture).
inline constexpr uint32_t kPlayerCardLayout = 1;

struct PlayerNote {
    uint32_t nameSize = sizeof kPlayerNoteName;
    uint32_t descriptionSize = sizeof(uint32_t);
    uint32_t type = kPlayerNoteType;
    char name[8] = {'T', 'i', 'l', 'v', 'a', 'r', 'o', '\0'};
    uint32_t cardLayout = kPlayerCardLayout;
};
static_assert(sizeof(PlayerNote) == 24);
