/* The player's mark on the launcher. A portable card's executable part is a Tilvaro player as far as
   the card writer is concerned, and the writer looks for this ELF note before it appends a card. The
   bytes are those of PlayerNote in card/playermark.h (C++, so not included here): name size, content
   size, type "TILV", the name "Tilvaro" and the card layout the player reads. */
#include <stdint.h>

struct launcher_player_note {
    uint32_t name_size;
    uint32_t description_size;
    uint32_t type;
    char name[8];
    uint32_t card_layout;
};

__attribute__((used, section(".note.tilvaro.player"), aligned(4)))
const struct launcher_player_note tilvaro_player_note = {8, 4, 0x564C4954u, "Tilvaro", 1};
