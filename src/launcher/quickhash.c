// XXH64: four lanes over 32-byte stripes, then the tail in 8, 4 and 1-byte steps, then an avalanche.
#include "quickhash.h"

#include <string.h>

// Turns a buffer and a seed into one 64-bit value in a single forward pass, keeping no state
// between calls. quickHash loads words through read64 and read32, mixes them with lane and folds
// the four lanes together with merge. Sums and products wrap modulo 2^64, so the arithmetic must
// stay unsigned.
static const uint64_t P1 = 0x9E3779B185EBCA87ull, P2 = 0xC2B2AE3D27D4EB4Full, P3 = 0x165667B19E3779F9ull,
                      P4 = 0x85EBCA77C2B2AE63ull, P5 = 0x27D4EB2F165667C5ull;

// n must stay within 1 to 63, as a shift by 64 is undefined; callers here pass 1 to 31.
static uint64_t rotl(uint64_t x, int n) {
    return (x << n) | (x >> (64 - n));
}

// Little-endian reads, whatever the alignment.
static uint64_t read64(const unsigned char* p) {
    uint64_t v;
    memcpy(&v, p, sizeof v);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

static uint64_t read32(const unsigned char* p) {
    uint32_t v;
    memcpy(&v, p, sizeof v);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}

static uint64_t lane(uint64_t acc, uint64_t input) {
    acc += input * P2;
    return rotl(acc, 31) * P1;
}

static uint64_t merge(uint64_t acc, uint64_t value) {
    acc ^= lane(0, value);
    return acc * P1 + P4;
}

uint64_t quickHash(const void* data, size_t size, uint64_t seed) {
    const unsigned char* p = data;
    const unsigned char* const end = p + size;
    uint64_t h;
    if (size >= 32) {
        uint64_t v1 = seed + P1 + P2, v2 = seed + P2, v3 = seed, v4 = seed - P1;
        // With 45 bytes, one stripe leaves 13 for the tail: an 8-byte step, a 4-byte step and one
        // single byte.
        for (; end - p >= 32; p += 32) {
            v1 = lane(v1, read64(p));
            v2 = lane(v2, read64(p + 8));
            v3 = lane(v3, read64(p + 16));
            v4 = lane(v4, read64(p + 24));
        }
        h = rotl(v1, 1) + rotl(v2, 7) + rotl(v3, 12) + rotl(v4, 18);
        h = merge(h, v1);
        h = merge(h, v2);
        h = merge(h, v3);
        h = merge(h, v4);
    } else
        h = seed + P5;
    h += (uint64_t)size;
    for (; end - p >= 8; p += 8) {
        h ^= lane(0, read64(p));
        h = rotl(h, 27) * P1 + P4;
    }
    // At most 7 bytes remain, so this step can run only once.
    if (end - p >= 4) {
        h ^= read32(p) * P1;
        h = rotl(h, 23) * P2 + P3;
        p += 4;
    }
    for (; p < end; ++p) {
        h ^= *p * P5;
        h = rotl(h, 11) * P1;
    }
    h ^= h >> 33;
    h *= P2;
    h ^= h >> 29;
    h *= P3;
    h ^= h >> 32;
    return h;
}
