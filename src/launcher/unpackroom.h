// The room an unpacked runtime takes on disk and the room a file system offers, in sums that never wrap.
#pragma once

#include <stdint.h>

// The size plus an eighth for block rounding and folders plus 1 MiB; UINT64_MAX when that would wrap.
uint64_t roomToUnpack(uint64_t unpackedSize);

// blocks × blockSize, UINT64_MAX when that would wrap.
uint64_t roomAvailable(uint64_t blocks, uint64_t blockSize);
