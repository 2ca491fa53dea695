// Saturating sums: a size read from a card may be anything, and a wrapped sum would say a full disk has room.
#include "unpackroom.h"

uint64_t roomToUnpack(uint64_t unpackedSize) {
    const uint64_t extra = unpackedSize / 8 + (1u << 20);
    return unpackedSize > UINT64_MAX - extra ? UINT64_MAX : unpackedSize + extra;
}

uint64_t roomAvailable(uint64_t blocks, uint64_t blockSize) {
    return blockSize != 0 && blocks > UINT64_MAX / blockSize ? UINT64_MAX : blocks * blockSize;
}
