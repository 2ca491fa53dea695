// Unpacking the compressed runtime into a folder.
#pragma once

#include "runtimefooter.h"

#include <signal.h>

// The runtime is one zstd frame with a content checksum around a plain list of entries:
//   "TILVRT1\n", then per entry: name length (4), kind (4), size (8), name, size bytes of content;
//   a name length of 0 ends the list. Kinds: 0 file, 1 executable file, 2 folder.
// Names are relative paths of plain components; a folder comes before what it holds.
// UNPACK_NOT_OURS and UNPACK_NO_EXEC come from the cache and temporary folders, never from unpacking.
enum UnpackResult {
    UNPACK_OK,
    UNPACK_DAMAGED,
    UNPACK_NO_ROOM,
    UNPACK_WRITE_ERROR,
    UNPACK_READ_ERROR,
    UNPACK_INTERRUPTED,  // stopUnpacking was set
    UNPACK_NOT_OURS,     // a folder the cache needs belongs to another user
    UNPACK_NO_EXEC,      // the folder's file system does not let programs run
};

// Set from a signal handler to make an unpack under way stop soon with UNPACK_INTERRUPTED.
extern volatile sig_atomic_t stopUnpacking;

// Unpacks the runtime of the card open on cardFd into the empty folder open on dirFd, never
// following a link, and writes its manifest there. UNPACK_OK only when the frame's checksum holds and
// the compressed runtime's SHA-256 is the one the footer names.
enum UnpackResult unpackRuntime(int cardFd, const struct RuntimeFooter* footer, int dirFd);
