// SHA-256 (FIPS 180-4), small and dependency-free: the launcher is static and carries no crypto library.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define SHA256_DIGEST_SIZE 32

struct Sha256 {
    uint32_t state[8];
    uint64_t length;  // bytes hashed so far
    unsigned char block[64];
    size_t used;      // bytes waiting in block
};

void sha256Init(struct Sha256* sha);
void sha256Update(struct Sha256* sha, const void* data, size_t size);
void sha256Final(struct Sha256* sha, unsigned char digest[SHA256_DIGEST_SIZE]);

// 1 when the processor's SHA extensions do the work; sha256AllowHardware = 0 makes every hash take
// the portable path, so that both can be tested on one machine.
int sha256HardwareAvailable(void);
extern int sha256AllowHardware;

// The digest as 64 lower-case hex digits and a terminating zero.
void sha256Hex(const unsigned char digest[SHA256_DIGEST_SIZE], char hex[2 * SHA256_DIGEST_SIZE + 1]);
