// A fast 64-bit hash for telling whether a cached file is still the one that was unpacked: XXH64, so the
// value is a well-known one and stays the same for every launcher that reads the same cache.
#pragma once

#include <stddef.h>
#include <stdint.h>

uint64_t quickHash(const void* data, size_t size, uint64_t seed);
