// The mark that tells a Tilvaro player (and so a card) from any other program: an ELF note the
// player carries in a section of its own, which the card writer looks for before appending a card.
// The Windows player carries the same 24 bytes in a PE section of its own.
#pragma once

#include <cstdint>

inline constexpr char kPlayerNoteSection[] = ".note.tilvaro.player";
// A PE image keeps section names to eight bytes.
inline constexpr char kPlayerPeSection[] = ".tilvaro";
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
