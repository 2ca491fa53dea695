// Finds the runtime's footer behind the card's trailer, picture and tune.
#include "runtimefooter.h"

#include "positionalread.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// The card trailer's size and where it keeps the picture and tune sizes.
enum { CARD_TRAILER_SIZE = 532, TRAILER_PICTURE_SIZE_AT = 512, TRAILER_TUNE_SIZE_AT = 516 };

// The magic fills all 16 bytes and has no closing zero, so it is compared with memcmp and its
// sizeof, never as a string.
static const char kMagic[16] = {'T', 'I', 'L', 'V', 'A', 'R', 'O', ' ',
                                'R', 'U', 'N', 'T', 'I', 'M', 'E', '1'};

// Reads from the last byte down, so the first one ends up lowest: bytes 02 01 give 0x0102, 258. At
// most 8 bytes fit the result.
static uint64_t le(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

static int isHexHash(const char* text) {
    for (int i = 0; i < RUNTIME_HASH_LENGTH; ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return 0;
    }
    return 1;
}

// An empty version fails on its first character, the closing zero. Bytes behind the first zero of
// the field are not looked at.
static int isVersion(const char* text) {
    if (text[0] < '0' || text[0] > '9')
        return 0;
    for (const char* p = text; *p; ++p)
        if (!((*p >= '0' && *p <= '9') || *p == '.'))
            return 0;
    return 1;
}

// The footer that should end at `end`; RUNTIME_MISSING when what lies there is not one.
static enum RuntimeLookup footerEndingAt(int fd, uint64_t end, struct RuntimeFooter* footer) {
    unsigned char raw[RUNTIME_FOOTER_SIZE];
    // A file shorter than a footer must stop here, because the unsigned subtraction below would
    // wrap to a huge offset.
    if (end < RUNTIME_FOOTER_SIZE)
        return RUNTIME_MISSING;
    if (readWholeAt(fd, raw, sizeof raw, end - RUNTIME_FOOTER_SIZE) != 0)
        return RUNTIME_READ_ERROR;
    if (memcmp(raw, kMagic, sizeof kMagic) != 0)
        return RUNTIME_MISSING;
    // The fields are filled before they are checked, so the caller may use them only after
    // RUNTIME_FOUND.
    footer->offset = le(raw + 16, 8);
    footer->size = le(raw + 24, 8);
    footer->unpackedSize = le(raw + 32, 8);
    memcpy(footer->hash, raw + 40, RUNTIME_HASH_LENGTH);
    footer->hash[RUNTIME_HASH_LENGTH] = '\0';
    memcpy(footer->libcVersion, raw + 104, 16);
    footer->libcVersion[16] = '\0';
    footer->entries = (uint32_t)le(raw + 120, 4);
    // With end at 1128 the footer starts at 1000, and an offset of 600 then needs a size of
    // exactly 400. Ruling out an offset beyond start first keeps the subtraction from wrapping.
    const uint64_t start = end - RUNTIME_FOOTER_SIZE;
    // The runtime must fill the space between the launcher and the footer exactly.
    if (footer->offset == 0 || footer->size == 0 || footer->offset > start ||
        start - footer->offset != footer->size)
        return RUNTIME_MISSING;
    if (!isHexHash(footer->hash) || !isVersion(footer->libcVersion))
        return RUNTIME_MISSING;
    if (footer->unpackedSize > RUNTIME_MAX_UNPACKED || footer->entries > RUNTIME_MAX_ENTRIES)
        return RUNTIME_MISSING;
    return RUNTIME_FOUND;
}

enum RuntimeLookup findRuntime(int fd, struct RuntimeFooter* footer) {
    struct stat st;
    if (fstat(fd, &st) != 0)
        return RUNTIME_READ_ERROR;
    const uint64_t size = (uint64_t)st.st_size;
    if (size >= CARD_TRAILER_SIZE) {
        unsigned char sizes[8];
        if (readWholeAt(fd, sizes, sizeof sizes, size - CARD_TRAILER_SIZE + TRAILER_PICTURE_SIZE_AT) != 0)
            return RUNTIME_READ_ERROR;
        // Two 4-byte sizes added in 64 bits cannot overflow. A 10000-byte file with a 1000-byte
        // picture and a 500-byte tune has its footer ending at 10000 - 532 - 1500 = 7968.
        const uint64_t payloads =
            le(sizes, 4) + le(sizes + (TRAILER_TUNE_SIZE_AT - TRAILER_PICTURE_SIZE_AT), 4);
        if (payloads <= size - CARD_TRAILER_SIZE) {
            const enum RuntimeLookup found = footerEndingAt(fd, size - CARD_TRAILER_SIZE - payloads, footer);
            // Only RUNTIME_MISSING goes on to the second try; a read error is reported at once.
            if (found != RUNTIME_MISSING)
                return found;
        }
    }
    // In a bare executable part the sizes read above are just bytes of the footer, so whatever
    // they led to, the file's own end is still tried.
    return footerEndingAt(fd, size, footer);
}
