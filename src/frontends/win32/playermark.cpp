// The player's mark, kept in the program's ".tilvaro" section for the card writer to find
// (see card/playermark.h).
#include "playermark.h"

#include "card/playermark.h"

#include <cstring>
#include <string_view>

extern const PlayerNote tilvaroPlayerNote;
[[gnu::used, gnu::section(".tilvaro"), gnu::aligned(4)]] const PlayerNote tilvaroPlayerNote{};
static_assert(std::string_view(kPlayerPeSection) == ".tilvaro",
              "the section named here is the one the writer looks for");

bool PlayerMarkIntact() {
    // Read through a volatile pointer, so the compiler can neither fold the check nor drop the mark.
    const volatile PlayerNote* note = &tilvaroPlayerNote;
    char name[sizeof kPlayerNoteName];
    for (std::size_t i = 0; i < sizeof name; ++i)
        name[i] = note->name[i];
    return note->type == kPlayerNoteType && note->cardLayout == kPlayerCardLayout &&
           std::memcmp(name, kPlayerNoteName, sizeof name) == 0;
}
