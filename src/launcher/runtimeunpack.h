// Unpacking the compressed runtime into a folder.
#pragma once

#include "runtimefooter.h"

// The runtime is one zstd frame with a content checksum around a plain list of entries:
//   "TILVRT1\n", then per entry: name length (4), kind (4), size (8), name, size bytes of content;
//   a name length of 0 ends the list. Kinds: 0 file, 1 executable file, 2 folder.
// Names are relative paths of plain components; a folder comes before what it holds.
enum UnpackResult { UNPACK_OK, UNPACK_DAMAGED, UNPACK_NO_ROOM, UNPACK_WRITE_ERROR, UNPACK_READ_ERROR };

// Unpacks the runtime of the card open on cardFd into the empty folder open on dirFd, never
// following a link; the frame's checksum is checked before UNPACK_OK is returned.
enum UnpackResult unpackRuntime(int cardFd, const struct RuntimeFooter* footer, int dirFd);
