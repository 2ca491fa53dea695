// SHA-256 as FIPS 180-4 gives it: 64-byte blocks, a message schedule of 64 words, big-endian words.
// On x86 processors with the SHA extensions the blocks go through those instructions, some ten times
// faster: a card's first start hashes its whole compressed runtime.
#include "sha256.h"

#include <string.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define SHA256_X86 1
#endif

// Clearing this sends compress down the portable path; sha256HardwareAvailable still reports what
// the processor can do.
int sha256AllowHardware = 1;

static const uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must lie between 1 and 31, because a shift by 32 is undefined.
static uint32_t rotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Mixes one 64-byte block into the state. The block is read byte by byte, so neither its alignment
// nor the machine's byte order matters.
static void compressPortable(uint32_t state[8], const unsigned char* block) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t)block[4 * i] << 24 | (uint32_t)block[4 * i + 1] << 16 | (uint32_t)block[4 * i + 2] << 8 |
               block[4 * i + 3];
    // Each further word depends on those 2, 7, 15 and 16 places back, so the schedule is filled in
    // ascending order.
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The variables move along from h down to a, so each takes its neighbour's value before
        // that is overwritten.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The result is added to the state the block began with, which chains each block to all those
    // before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

#ifdef SHA256_X86
// Four rounds at a time: sha256rnds2 does two rounds on the state kept as ABEF and CDGH, and
// sha256msg1/msg2 extend the message schedule four words at a time.
__attribute__((target("sha,sse4.1,ssse3"))) static void compressWithShaExtensions(uint32_t state[8],
                                                                                 const unsigned char* data,
                                                                                 size_t blocks) {
    // Reverses the bytes within each 4-byte word: 00 01 02 03 in memory becomes the word
    // 0x00010203.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bll, 0x0405060700010203ll);
    // These four steps regroup a to d and e to h into the two registers the round instruction
    // expects. They are done once and undone after the last block.
    __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128((const __m128i*)&state[0]), 0xB1);
    __m128i hgfe = _mm_shuffle_epi32(_mm_loadu_si128((const __m128i*)&state[4]), 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, hgfe, 8);
    __m128i cdgh = _mm_blend_epi16(hgfe, cdab, 0xF0);
    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abefBefore = abef, cdghBefore = cdgh;
        // A ring of the latest 16 schedule words, four to an element; the group for pass g lies in
        // w[g % 4].
        __m128i w[4];
#pragma GCC unroll 16
        // Sixteen passes of four rounds make the 64. The first four passes load the block, and
        // later ones use words computed in earlier passes.
        for (int g = 0; g < 16; ++g) {
            if (g < 4)
                w[g] = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(data + 16 * g)), byteSwap);
            __m128i message = _mm_add_epi32(w[g % 4], _mm_loadu_si128((const __m128i*)&kRound[4 * g]));
            // Two rounds turn the old ABEF into the new CDGH, so the result is written over cdgh
            // and the registers swap roles. The second call below swaps them back.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
            // Finishes the four words the next pass needs. At g = 3 these are words 16 to 19, and
            // previous holds words 9 to 12, seven places back. Passes 4 to 15 need this, so it
            // runs for g from 3 to 14.
            if (g >= 3 && g <= 14) {
                const __m128i previous = _mm_alignr_epi8(w[g % 4], w[(g + 3) % 4], 4);
                w[(g + 1) % 4] = _mm_sha256msg2_epu32(_mm_add_epi32(w[(g + 1) % 4], previous), w[g % 4]);
            }
            // The round instruction takes its two inputs from the low half, so the upper two words
            // are moved down for the second pair of rounds.
            message = _mm_shuffle_epi32(message, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
            // Begins the words needed three passes later by combining the group before this one
            // with the current one. It must come after the rounds and the step above, which still
            // use the old values.
            if (g >= 1 && g <= 12)
                w[(g + 3) % 4] = _mm_sha256msg1_epu32(w[(g + 3) % 4], w[g % 4]);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    // Puts the words back in the order a to h, the layout compressPortable uses too.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128((__m128i*)&state[0], _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128((__m128i*)&state[4], _mm_alignr_epi8(dchg, feba, 8));
}

// Asks the processor once and keeps the answer; -1 means not asked yet. SSSE3 and SSE4.1 are
// required as well, for the byte shuffles and blends around the SHA instructions.
static int hasShaExtensions(void) {
    static int known = -1;
    if (known < 0) {
        unsigned a, b, c, d;
        const int sse = __get_cpuid(1, &a, &b, &c, &d) && (c & bit_SSSE3) && (c & bit_SSE4_1);
        known = sse && __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_SHA);
    }
    return known;
}
#endif

int sha256HardwareAvailable(void) {
#ifdef SHA256_X86
    return hasShaExtensions();
#else
    return 0;
#endif
}

// Zero blocks is allowed and leaves the state as it was, which sha256Update relies on for short
// input.
static void compress(uint32_t state[8], const unsigned char* data, size_t blocks) {
#ifdef SHA256_X86
    if (sha256AllowHardware && hasShaExtensions()) {
        compressWithShaExtensions(state, data, blocks);
        return;
    }
#endif
    for (; blocks > 0; --blocks, data += 64)
        compressPortable(state, data);
}

void sha256Init(struct Sha256* sha) {
    static const uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    memcpy(sha->state, kInitial, sizeof kInitial);
    sha->length = 0;
    sha->used = 0;
}

void sha256Update(struct Sha256* sha, const void* data, size_t size) {
    const unsigned char* p = data;
    sha->length += size;
    // Bytes left from earlier calls go first: with 60 held and 10 arriving, 4 complete the block
    // and 6 go on below.
    if (sha->used > 0) {
        const size_t n = size < 64 - sha->used ? size : 64 - sha->used;
        memcpy(sha->block + sha->used, p, n);
        sha->used += n;
        p += n;
        size -= n;
        if (sha->used < 64)
            return;
        compress(sha->state, sha->block, 1);
        sha->used = 0;
    }
    // Whole blocks are compressed straight from the caller's memory, without passing through the
    // buffer.
    compress(sha->state, p, size / 64);
    p += size / 64 * 64;
    size %= 64;
    memcpy(sha->block, p, size);
    // Fewer than 64 bytes are held between calls, so sha256Final has room for its padding byte.
    sha->used = size;
}

void sha256Final(struct Sha256* sha, unsigned char digest[SHA256_DIGEST_SIZE]) {
    // The message is padded with one bit, zeros, and its length in bits in the last 8 bytes of a block.
    const uint64_t bits = sha->length * 8;
    sha->block[sha->used++] = 0x80;
    // The length needs the last 8 bytes. A final part of 55 bytes just fits with its marker, while
    // 56 bytes push the length into another block.
    if (sha->used > 56) {
        memset(sha->block + sha->used, 0, 64 - sha->used);
        compress(sha->state, sha->block, 1);
        sha->used = 0;
    }
    memset(sha->block + sha->used, 0, 56 - sha->used);
    for (int i = 0; i < 8; ++i)
        sha->block[56 + i] = (unsigned char)(bits >> (56 - 8 * i));
    compress(sha->state, sha->block, 1);
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 4; ++k)
            digest[4 * i + k] = (unsigned char)(sha->state[i] >> (24 - 8 * k));
}

// Writes lower-case digits, the only form isHexHash accepts in the footer hash that isWhole
// compares this with.
void sha256Hex(const unsigned char digest[SHA256_DIGEST_SIZE], char hex[2 * SHA256_DIGEST_SIZE + 1]) {
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < SHA256_DIGEST_SIZE; ++i) {
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 15];
    }
    hex[2 * SHA256_DIGEST_SIZE] = '\0';
}
