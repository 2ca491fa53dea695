// Writing and checking a cached runtime's manifest. The check reads only what a start has to read anyway
// (a few kilobytes of manifest, a directory walk, 128 KiB a file), and never follows a link.
#include "runtimemanifest.h"

#include "positionalread.h"
#include "quickhash.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// EDGE is what quickFileHash takes from each end of a large file; MANIFEST_MAX limits what
// readManifest will allocate.
enum { EDGE = 64 << 10, MANIFEST_MAX = 4 << 20 };

static const char kHeader[] = "tilvaro-manifest 1 ";

int isPlainRuntimeName(const char* name, size_t length) {
    if (length == 0 || length > RUNTIME_NAME_MAX)
        return 0;
    size_t start = 0;
    int depth = 0;
    // The loop runs one step past the last character, so the end of the name closes a component
    // just as a slash does: "lib/a" is checked at 3 and again at 5. An empty part covers a
    // leading, doubled or trailing slash.
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && name[i] != '/') {
            // The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as negative and
            // being refused as control characters.
            if ((unsigned char)name[i] < 0x20 || name[i] == 0x7f)
                return 0;
            continue;
        }
        const size_t part = i - start;
        if (part == 0 || (part == 1 && name[start] == '.') ||
            (part == 2 && name[start] == '.' && name[start + 1] == '.') || ++depth > RUNTIME_DEPTH_MAX)
            return 0;
        start = i + 1;
    }
    return 1;
}

int openRuntimeParent(int dirFd, char* name, char** leaf) {
    // The walk closes each descriptor it leaves behind, so it starts from a copy and the caller's
    // dirFd stays open. The caller closes the one returned.
    int fd = dup(dirFd);
    char* part = name;
    for (;;) {
        // Catches a failed dup as well as a folder that could not be opened in the previous turn.
        if (fd < 0)
            return -1;
        char* slash = strchr(part, '/');
        if (!slash) {
            *leaf = part;
            return fd;
        }
        *slash = '\0';
        // O_NOFOLLOW guards only the last component of a path, so the folders are opened one by
        // one. The slash is cut out for the call and put back at once, leaving the name as it was.
        const int child = openat(fd, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        *slash = '/';
        close(fd);
        fd = child;
        part = slash + 1;
    }
}

size_t formatManifestLine(const struct ManifestEntry* entry, char* out, size_t size) {
    const int n = snprintf(out, size, "%c %" PRIu64 " %016" PRIx64 " %s\n", entry->kind, entry->size,
                           entry->hash, entry->name);
    // snprintf returns the length it wanted to write, so a value equal to size already means a cut
    // line: the closing zero needs a byte too.
    return n > 0 && (size_t)n < size ? (size_t)n : 0;
}

static int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Entry counts as filled only when 0 is returned, since a refused line may already have set its
// kind.
int parseManifestLine(const char* line, size_t length, struct ManifestEntry* entry) {
    const char* p = line;
    const char* const end = line + length;
    if (length < 2 || (p[0] != MANIFEST_FILE && p[0] != MANIFEST_EXECUTABLE && p[0] != MANIFEST_FOLDER) ||
        p[1] != ' ')
        return -1;
    entry->kind = p[0];
    p += 2;
    uint64_t size = 0;
    const char* digits = p;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        const unsigned digit = (unsigned)(*p - '0');
        // Tests for overflow before multiplying: 1844674407370955161 may still take a 5, which
        // gives UINT64_MAX, but not a 6.
        if (size > (UINT64_MAX - digit) / 10)
            return -1;
        size = size * 10 + digit;
    }
    // One way to write each number: no empty size, no leading zero.
    if (p == digits || (p - digits > 1 && digits[0] == '0') || p == end || *p++ != ' ')
        return -1;
    // Sixteen hex digits and a space must remain, so the reads up to the name need no further
    // check against the end.
    if (end - p < 17)
        return -1;
    uint64_t hash = 0;
    for (int i = 0; i < 16; ++i) {
        const int v = hexValue(*p++);
        if (v < 0)
            return -1;
        hash = hash << 4 | (uint64_t)v;
    }
    if (*p++ != ' ')
        return -1;
    const size_t nameLength = (size_t)(end - p);
    if (memchr(p, '\0', nameLength) || !isPlainRuntimeName(p, nameLength))
        return -1;
    if (entry->kind == MANIFEST_FOLDER && (size != 0 || hash != 0))
        return -1;
    entry->size = size;
    entry->hash = hash;
    // The name fits with its closing zero because isPlainRuntimeName has refused anything longer
    // than RUNTIME_NAME_MAX.
    memcpy(entry->name, p, nameLength);
    entry->name[nameLength] = '\0';
    return 0;
}

int quickFileHash(int fd, uint64_t size, uint64_t* hash) {
    // The buffer is static and shared by all calls, so two threads must not hash at the same time.
    static unsigned char buffer[2 * EDGE];
    if (size <= 2 * EDGE) {
        if (readWholeAt(fd, buffer, (size_t)size, 0) != 0)
            return -1;
        *hash = quickHash(buffer, (size_t)size, size);
        return 0;
    }
    // The hash of the first edge seeds that of the last. A 200000-byte file is read at 0 and at
    // 134464, 64 KiB each time.
    if (readWholeAt(fd, buffer, EDGE, 0) != 0 || readWholeAt(fd, buffer + EDGE, EDGE, size - EDGE) != 0)
        return -1;
    *hash = quickHash(buffer + EDGE, EDGE, quickHash(buffer, EDGE, size));
    return 0;
}

// After a failure this does nothing, so callers can go on adding and learn of it from
// manifestSave.
static void append(struct ManifestWriter* writer, const char* text, size_t length) {
    if (writer->failed)
        return;
    if (writer->capacity - writer->length < length) {
        // Doubling keeps reallocations rare, and adding length makes the new text fit at once: the
        // 19-byte header on an empty writer asks for 4115 bytes.
        const size_t capacity = writer->capacity * 2 + length + 4096;
        // The old pointer is kept until realloc succeeds, so that manifestDiscard can still free
        // the text after a failure.
        char* grown = realloc(writer->text, capacity);
        if (!grown) {
            writer->failed = 1;
            return;
        }
        writer->text = grown;
        writer->capacity = capacity;
    }
    memcpy(writer->text + writer->length, text, length);
    writer->length += length;
}

void manifestStart(struct ManifestWriter* writer, const char* runtimeHash) {
    // Clears without freeing, so a writer that still holds text must be discarded first.
    memset(writer, 0, sizeof *writer);
    append(writer, kHeader, sizeof kHeader - 1);
    append(writer, runtimeHash, strlen(runtimeHash));
    append(writer, "\n", 1);
}

void manifestAdd(struct ManifestWriter* writer, const struct ManifestEntry* entry) {
    // The 64 spare bytes cover the kind, a size of up to 20 digits, 16 hash digits, the spaces,
    // the newline and the closing zero.
    char line[RUNTIME_NAME_MAX + 64];
    const size_t length = formatManifestLine(entry, line, sizeof line);
    if (length == 0)
        writer->failed = 1;
    append(writer, line, length);
}

void manifestDiscard(struct ManifestWriter* writer) {
    free(writer->text);
    // Clearing the pointer makes a second discard harmless; unpackRuntime discards again after
    // manifestSave already has.
    memset(writer, 0, sizeof *writer);
}

int manifestSave(struct ManifestWriter* writer, int dirFd) {
    if (writer->failed) {
        manifestDiscard(writer);
        // Set after the discard, so that freeing cannot disturb it.
        errno = ENOMEM;
        return -1;
    }
    const int fd = openat(dirFd, MANIFEST_NAME, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    int result = fd < 0 ? -1 : 0;
    for (size_t done = 0; result == 0 && done < writer->length;) {
        const ssize_t n = write(fd, writer->text + done, writer->length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            result = -1;
        else
            done += (size_t)n;
    }
    // The errno of a failed open or write is kept over the close; the close's own error stands
    // only when everything before it went well.
    const int err = errno;
    if (fd >= 0 && close(fd) != 0 && result == 0)
        result = -1;
    else
        errno = err;
    manifestDiscard(writer);
    return result;
}

static int checkEntry(int dirFd, struct ManifestEntry* entry) {
    char* leaf = NULL;
    // The name is changed for a moment during the walk, which is why entry is not const.
    const int parent = openRuntimeParent(dirFd, entry->name, &leaf);
    if (parent < 0)
        return -1;
    struct stat st;
    int result = -1;
    if (entry->kind == MANIFEST_FOLDER)
        result = fstatat(parent, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) ? 0 : -1;
    else {
        // Non-blocking, so a FIFO planted under a file's name cannot hold the start.
        const int fd = openat(parent, leaf, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        uint64_t hash;
        // The cheap checks come first, so a file of the wrong type, size or execute bit is refused
        // without reading it, and hash is compared only once quickFileHash has set it.
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (uint64_t)st.st_size == entry->size &&
            ((st.st_mode & S_IXUSR) != 0) == (entry->kind == MANIFEST_EXECUTABLE) &&
            quickFileHash(fd, entry->size, &hash) == 0 && hash == entry->hash)
            result = 0;
        if (fd >= 0)
            close(fd);
    }
    close(parent);
    return result;
}

// How many things lie below dirFd, links and all, counting no further than limit.
static uint64_t countTree(int dirFd, int depth, uint64_t limit) {
    // closedir closes the descriptor its stream was made from, so the stream gets a copy and dirFd
    // stays usable for the calls below.
    const int fd = dup(dirFd);
    DIR* dir = fd >= 0 ? fdopendir(fd) : NULL;
    if (!dir) {
        if (fd >= 0)
            close(fd);
        // A folder that cannot be read counts as more than any limit the caller passes, so the
        // check fails.
        return UINT64_MAX;
    }
    // The copy shares its reading position with dirFd, which someone may have read before.
    rewinddir(dir);
    uint64_t count = 0;
    struct dirent* e;
    while ((e = readdir(dir)) != NULL) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        if (++count > limit)
            break;
        struct stat st;
        // Some file systems do not report the type in the directory entry, and fstatat is asked
        // then. A link is counted but not entered.
        if (e->d_type == DT_DIR ||
            (e->d_type == DT_UNKNOWN && fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
             S_ISDIR(st.st_mode))) {
            const int child = depth < RUNTIME_DEPTH_MAX
                                  ? openat(dirFd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                  : -1;
            const uint64_t below = child >= 0 ? countTree(child, depth + 1, limit - count) : UINT64_MAX;
            if (child >= 0)
                close(child);
            // With a limit of 10 and a count of 4, a folder holding more than 6 things ends the
            // count at 11. Comparing before adding also keeps UINT64_MAX from wrapping it.
            if (below > limit - count) {
                count = limit + 1;
                break;
            }
            count += below;
        }
    }
    closedir(dir);
    return count;
}

// Returns the text for the caller to free, or NULL when the manifest is absent, empty, too large,
// not a regular file or not readable whole.
static char* readManifest(int dirFd, size_t* length) {
    const int fd = openat(dirFd, MANIFEST_NAME, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    char* text = NULL;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        st.st_size <= MANIFEST_MAX && (text = malloc((size_t)st.st_size)) != NULL &&
        readWholeAt(fd, text, (size_t)st.st_size, 0) == 0)
        *length = (size_t)st.st_size;
    else {
        free(text);
        text = NULL;
    }
    if (fd >= 0)
        close(fd);
    return text;
}

// Checks the header against the footer's hash, then each line against the disk, then the totals,
// and last counts the tree. The extra one in that count is the manifest, which does not list
// itself.
int checkManifest(int dirFd, const struct RuntimeFooter* footer) {
    size_t length = 0;
    char* text = readManifest(dirFd, &length);
    if (!text)
        return -1;
    const size_t headerLength = sizeof kHeader - 1 + RUNTIME_HASH_LENGTH + 1;
    int result = length >= headerLength && memcmp(text, kHeader, sizeof kHeader - 1) == 0 &&
                         memcmp(text + sizeof kHeader - 1, footer->hash, RUNTIME_HASH_LENGTH) == 0 &&
                         text[headerLength - 1] == '\n'
                     ? 0
                     : -1;
    uint64_t entries = 0, total = 0;
    struct ManifestEntry entry;
    for (const char* line = text + headerLength; result == 0 && line < text + length;) {
        const char* newline = memchr(line, '\n', (size_t)(text + length - line));
        // The footer's entry count bounds the loop, and total never passes unpackedSize, so the
        // subtraction cannot wrap.
        if (!newline || ++entries > footer->entries ||
            parseManifestLine(line, (size_t)(newline - line), &entry) != 0 ||
            entry.size > footer->unpackedSize - total || checkEntry(dirFd, &entry) != 0) {
            result = -1;
            break;
        }
        total += entry.size;
        line = newline + 1;
    }
    free(text);
    // A manifest cut off at the end of a line still parses, and only these totals show that
    // entries are missing.
    if (result != 0 || entries != footer->entries || total != footer->unpackedSize)
        return -1;
    // Every listed entry is in its place; anything beside them (a planted link, a stray file) is counted
    // here.
    return countTree(dirFd, 0, entries + 1) == entries + 1 ? 0 : -1;
}
