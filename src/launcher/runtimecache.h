// The user's cache of unpacked runtimes, and the private temporary folder used without one.
#pragma once

#include "runtimefooter.h"
#include "runtimeunpack.h"

#include <stddef.h>

struct UnpackedRuntime {
    int fd;            // the runtime folder; holds a shared lock on cached ones while the player runs
    char path[4096];   // its absolute path, for the player's environment
    int temporary;     // 1: a private temporary folder, removed when the player ends
    int parentFd;      // temporary only: the folder holding it
    char name[64];     // temporary only: its name inside parentFd
};

// Opens the cached runtime of this card, unpacking it there first when it is not yet there, and
// prunes runtimes no card has used for a while. UNPACK_WRITE_ERROR means the cache cannot be used.
enum UnpackResult openCachedRuntime(int cardFd, const struct RuntimeFooter* footer, struct UnpackedRuntime* out);

// Unpacks into a new private folder inside $TMPDIR (or /tmp).
enum UnpackResult openTemporaryRuntime(int cardFd, const struct RuntimeFooter* footer, struct UnpackedRuntime* out);

// Removes `name` inside parentFd with everything below it, never following a link.
void removeTree(int parentFd, const char* name);
