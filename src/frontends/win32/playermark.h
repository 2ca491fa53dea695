// The player's mark in the Windows program: the card writer finds it in a section of its own.
#pragma once

// True when the mark reads as written. Reading it at start also keeps the linker, which drops
// whatever nothing refers to, from dropping the mark's section.
bool PlayerMarkIntact();
