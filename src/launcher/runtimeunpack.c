// Unpacks the runtime: zstd decompression feeding the entry list, every file made relative to the
// folder's descriptor with O_NOFOLLOW | O_EXCL so nothing outside it is reached. The compressed bytes
// are hashed as they are read, and only a runtime whose SHA-256 is the footer's is whole.
#include "runtimeunpack.h"

#include "runtimemanifest.h"
#include "sha256.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
// The frame header check is part of zstd's advanced API, which a statically linked libzstd offers.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

enum { CHUNK = 1 << 17 };
enum { KIND_FILE = 0, KIND_EXECUTABLE = 1, KIND_FOLDER = 2 };

volatile sig_atomic_t stopUnpacking = 0;

struct Stream {
    int fd;
    uint64_t next, end;
    ZSTD_DStream* z;
    ZSTD_inBuffer in;
    ZSTD_outBuffer out;
    size_t taken;     // bytes of out already handed on
    size_t lastCode;  // ZSTD_decompressStream's last answer: 0 once the frame ended and was checked
    enum UnpackResult failure;
    struct Sha256 sha;  // of the compressed bytes read so far
    unsigned char inBuffer[CHUNK];
    unsigned char outBuffer[CHUNK];
};

static int fill(struct Stream* s) {
    if (stopUnpacking)
        return s->failure = UNPACK_INTERRUPTED, -1;
    if (s->in.pos < s->in.size || s->next == s->end)
        return 0;
    const size_t want = s->end - s->next < CHUNK ? (size_t)(s->end - s->next) : CHUNK;
    ssize_t n;
    do
        n = pread(s->fd, s->inBuffer, want, (off_t)s->next);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        s->failure = n < 0 ? UNPACK_READ_ERROR : UNPACK_DAMAGED;
        return -1;
    }
    sha256Update(&s->sha, s->inBuffer, (size_t)n);
    s->next += (uint64_t)n;
    s->in.size = (size_t)n;
    s->in.pos = 0;
    return 0;
}

// Decompresses more into out; -1 on damage or at the end of the frame.
// One call of the decompressor on more of the compressed stream; a stream that ends early is damaged.
static int step(struct Stream* s) {
    if (fill(s) != 0)
        return -1;
    if (s->in.pos == s->in.size)
        return s->failure = UNPACK_DAMAGED, -1;
    s->lastCode = ZSTD_decompressStream(s->z, &s->out, &s->in);
    if (ZSTD_isError(s->lastCode))
        return s->failure = UNPACK_DAMAGED, -1;
    return 0;
}

static int more(struct Stream* s) {
    s->out.pos = 0;
    s->taken = 0;
    while (s->out.pos == 0) {
        if (s->lastCode == 0)
            return s->failure = UNPACK_DAMAGED, -1;
        if (step(s) != 0)
            return -1;
    }
    return 0;
}

// Copies the next `size` bytes of the decompressed list into `into`.
static int take(struct Stream* s, void* into, size_t size) {
    while (size > 0) {
        if (s->taken == s->out.pos && more(s) != 0)
            return -1;
        size_t n = s->out.pos - s->taken;
        if (n > size)
            n = size;
        memcpy(into, s->outBuffer + s->taken, n);
        s->taken += n;
        into = (char*)into + n;
        size -= n;
    }
    return 0;
}

// After the end marker: the frame must end here, checksum checked, with nothing after it.
static int finish(struct Stream* s) {
    while (s->lastCode != 0) {
        if (s->taken != s->out.pos)
            return s->failure = UNPACK_DAMAGED, -1;
        s->out.pos = s->taken = 0;
        if (step(s) != 0)
            return -1;
    }
    if (s->taken != s->out.pos || s->in.pos != s->in.size || s->next != s->end)
        return s->failure = UNPACK_DAMAGED, -1;
    return 0;
}

static uint64_t le(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

static enum UnpackResult writeFailure(void) {
    return errno == ENOSPC || errno == EDQUOT ? UNPACK_NO_ROOM : UNPACK_WRITE_ERROR;
}

static enum UnpackResult copyContent(struct Stream* s, int out, uint64_t size) {
    while (size > 0) {
        if (s->taken == s->out.pos && more(s) != 0)
            return s->failure;
        size_t n = s->out.pos - s->taken;
        if (n > size)
            n = (size_t)size;
        const unsigned char* p = s->outBuffer + s->taken;
        s->taken += n;
        size -= n;
        while (n > 0) {
            const ssize_t w = write(out, p, n);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return writeFailure();
            p += w;
            n -= (size_t)w;
        }
    }
    return UNPACK_OK;
}

// Whole when the list ended where the footer said, the frame's checksum held and the compressed bytes
// are those the footer's SHA-256 names.
static int isWhole(struct Stream* s, const struct RuntimeFooter* footer, uint32_t entries, uint64_t written) {
    if (entries != footer->entries || written != footer->unpackedSize || finish(s) != 0)
        return 0;
    unsigned char digest[SHA256_DIGEST_SIZE];
    char hex[2 * SHA256_DIGEST_SIZE + 1];
    sha256Final(&s->sha, digest);
    sha256Hex(digest, hex);
    return memcmp(hex, footer->hash, RUNTIME_HASH_LENGTH) == 0;
}

static enum UnpackResult unpackEntries(struct Stream* s, const struct RuntimeFooter* footer, int dirFd,
                                       struct ManifestWriter* manifest) {
    char magic[8];
    if (take(s, magic, sizeof magic) != 0)
        return s->failure;
    if (memcmp(magic, "TILVRT1\n", sizeof magic) != 0)
        return UNPACK_DAMAGED;
    uint64_t written = 0;
    for (uint32_t entries = 0;; ++entries) {
        unsigned char head[16];
        if (take(s, head, sizeof head) != 0)
            return s->failure;
        const uint64_t nameLength = le(head, 4), kind = le(head + 4, 4), size = le(head + 8, 8);
        if (nameLength == 0) {
            if (!isWhole(s, footer, entries, written))
                return s->failure == UNPACK_INTERRUPTED ? UNPACK_INTERRUPTED : UNPACK_DAMAGED;
            if (manifestSave(manifest, dirFd) != 0)
                return errno == EEXIST ? UNPACK_DAMAGED : writeFailure();
            return UNPACK_OK;
        }
        // The footer promised how much the files take; more than that is damage, not a reason to fill the disk.
        if (nameLength > RUNTIME_NAME_MAX || kind > KIND_FOLDER || entries >= footer->entries ||
            size > footer->unpackedSize - written || (kind == KIND_FOLDER && size != 0))
            return UNPACK_DAMAGED;
        written += size;
        struct ManifestEntry entry = {.kind = kind == KIND_FOLDER       ? MANIFEST_FOLDER
                                              : kind == KIND_EXECUTABLE ? MANIFEST_EXECUTABLE
                                                                        : MANIFEST_FILE,
                                      .size = size};
        if (take(s, entry.name, nameLength) != 0)
            return s->failure;
        entry.name[nameLength] = '\0';
        if (strlen(entry.name) != nameLength || !isPlainRuntimeName(entry.name, nameLength))
            return UNPACK_DAMAGED;
        char* leaf = NULL;
        const int parent = openRuntimeParent(dirFd, entry.name, &leaf);
        if (parent < 0)
            return UNPACK_DAMAGED;
        enum UnpackResult result = UNPACK_OK;
        if (kind == KIND_FOLDER) {
            if (mkdirat(parent, leaf, 0755) != 0)
                result = errno == EEXIST ? UNPACK_DAMAGED : writeFailure();
        } else {
            // Read and write: the manifest's quick hash is taken from what was written.
            const int out = openat(parent, leaf, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                   kind == KIND_EXECUTABLE ? 0755 : 0644);
            if (out < 0)
                result = errno == EEXIST ? UNPACK_DAMAGED : writeFailure();
            else {
                result = copyContent(s, out, size);
                if (result == UNPACK_OK && quickFileHash(out, size, &entry.hash) != 0)
                    result = UNPACK_WRITE_ERROR;
                if (close(out) != 0 && result == UNPACK_OK)
                    result = writeFailure();
            }
        }
        close(parent);
        if (result != UNPACK_OK)
            return result;
        manifestAdd(manifest, &entry);
    }
}

enum UnpackResult unpackRuntime(int cardFd, const struct RuntimeFooter* footer, int dirFd) {
    struct Stream* s = calloc(1, sizeof *s);
    if (!s)
        return UNPACK_NO_ROOM;
    s->fd = cardFd;
    s->next = footer->offset;
    s->end = footer->offset + footer->size;
    s->in.src = s->inBuffer;
    s->out.dst = s->outBuffer;
    s->out.size = CHUNK;
    s->lastCode = 1;
    s->failure = UNPACK_DAMAGED;
    sha256Init(&s->sha);
    enum UnpackResult result = UNPACK_DAMAGED;
    s->z = ZSTD_createDStream();
    // Only a frame that carries a checksum of its content is accepted: it is what proves the unpacked
    // files are the ones the card was made with.
    ZSTD_frameHeader header;
    if (s->z && fill(s) == 0 && ZSTD_getFrameHeader(&header, s->inBuffer, s->in.size) == 0 &&
        header.frameType == ZSTD_frame && header.checksumFlag) {
        struct ManifestWriter manifest;
        manifestStart(&manifest, footer->hash);
        result = unpackEntries(s, footer, dirFd, &manifest);
        manifestDiscard(&manifest);
    } else if (s->failure == UNPACK_READ_ERROR || s->failure == UNPACK_INTERRUPTED)
        result = s->failure;
    ZSTD_freeDStream(s->z);
    free(s);
    return result;
}
