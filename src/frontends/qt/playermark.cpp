// The player's mark, kept in the executable for the card writer to find (see card/playermark.h).
#include "card/playermark.h"

// Clang's address sanitizer would pad the note with red zones and put it out of shape; GCC's
// leaves a global in a section of its own alone.
#if defined(__clang__)
#define TILVARO_UNPADDED [[clang::no_sanitize("address")]]
#else
#define TILVARO_UNPADDED
#endif

// External linkage, so the mark keeps one name across the program; `used` keeps it when unreferenced.
extern const PlayerNote tilvaroPlayerNote;
TILVARO_UNPADDED
    [[gnu::used, gnu::section(".note.tilvaro.player"), gnu::aligned(4)]] const PlayerNote tilvaroPlayerNote{};
