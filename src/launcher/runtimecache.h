// The user's cache of unpacked runtimes, and the private temporary folder used without one.
#pragma once

#include "runtimefooter.h"
#include "runtimeunpack.h"

#include <stddef.h>

struct UnpackedRuntime {
    int fd;            // the runtime folder, locked while the player runs: shared on cached ones, exclusive on temporary ones
    char path[4096];   // its absolute path, for the player's environment
    int temporary;     // 1: a private temporary folder, removed when the player ends
    int parentFd;      // temporary only: the folder holding it
    char name[64];     // temporary only: its name inside parentFd
};

// Opens the cached runtime of this card, unpacking it there first when it is not yet there or no longer
// whole, and prunes runtimes no card has used for a while and pieces no card holds. UNPACK_WRITE_ERROR
// means the cache cannot be used; with UNPACK_NOT_OURS and UNPACK_NO_EXEC out->path names the folder
// that stands in the way, and nothing has been unpacked.
enum UnpackResult openCachedRuntime(int cardFd, const struct RuntimeFooter* footer, struct UnpackedRuntime* out);

// Unpacks into a new private folder inside $TMPDIR (or /tmp); with UNPACK_NO_EXEC out->path names that
// folder, and nothing has been unpacked.
enum UnpackResult openTemporaryRuntime(int cardFd, const struct RuntimeFooter* footer, struct UnpackedRuntime* out);

// Removes a temporary runtime and closes what holds it.
void removeTemporaryRuntime(struct UnpackedRuntime* runtime);

// Removes temporary runtimes of this user that no running card holds any more (their launcher was killed).
void pruneTemporaryFolder(void);

// Removes `name` inside parentFd with everything below it, never following a link.
void removeTree(int parentFd, const char* name);
