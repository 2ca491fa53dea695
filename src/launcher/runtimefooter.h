// Where the runtime lies inside a portable card, found by counting back from the end of the file.
#pragma once

#include <stdint.h>

// A portable card is laid out as
//   launcher | compressed runtime | footer | tune | picture | 532-byte card trailer
// The footer closes the executable part, so the trailer's picture and tune sizes lead to it. A bare
// executable part (no card appended) ends with the footer itself.
//
// Footer, 128 bytes, integers unsigned little-endian:
//   0  magic "TILVARO RUNTIME1" (16 bytes)
//   16 offset of the compressed runtime from the start of the file (8)
//   24 compressed size (8)
//   32 size of the unpacked files together (8)
//   40 SHA-256 of the compressed runtime, 64 lower-case hex digits: the cache folder's name
//   104 the C library version the runtime was built against, e.g. "2.36", zero-padded (16)
//   120 number of entries in the runtime (4), then 4 reserved bytes
#define RUNTIME_FOOTER_SIZE 128
#define RUNTIME_HASH_LENGTH 64
// A real runtime unpacks to under 50 MB in a few hundred entries; a footer promising far more is damaged,
// and believing it would fill a disk before anything noticed.
#define RUNTIME_MAX_UNPACKED (512ull << 20)
#define RUNTIME_MAX_ENTRIES 100000u

struct RuntimeFooter {
    uint64_t offset;
    uint64_t size;
    uint64_t unpackedSize;
    uint32_t entries;
    char hash[RUNTIME_HASH_LENGTH + 1];
    char libcVersion[17];
};

enum RuntimeLookup { RUNTIME_FOUND, RUNTIME_READ_ERROR, RUNTIME_MISSING };

// Reads the footer of the card open on fd. RUNTIME_MISSING covers a card whose trailer or footer
// is damaged: every field is checked before it is believed.
enum RuntimeLookup findRuntime(int fd, struct RuntimeFooter* footer);
