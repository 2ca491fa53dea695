// Feeds any bytes to the portable card's launcher as a card: the footer search, then the unpacking
// into a fresh folder. Nothing may be written outside that folder, no file may hold more than the
// footer promised, and a runtime that unpacks whole passes the check of its own manifest.
#include "launcher/runtimecache.h"
#include "launcher/runtimefooter.h"
#include "launcher/runtimemanifest.h"
#include "launcher/runtimeunpack.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Unpacked sizes beyond this are refused by the harness: the launcher accepts up to 512 MiB when the disk
// has room, and a fuzzer would fill the disk.
enum { UNPACK_LIMIT = 4 << 20 };

static uint64_t bytesBelow(int fd) {
    uint64_t total = 0;
    DIR* dir = fdopendir(dup(fd));
    struct dirent* e;
    while (dir && (e = readdir(dir)) != NULL) {
        struct stat st;
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0 ||
            fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISLNK(st.st_mode))
            __builtin_trap();
        if (S_ISDIR(st.st_mode)) {
            const int child = openat(fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            total += bytesBelow(child);
            close(child);
        } else
            total += (uint64_t)st.st_size;
    }
    if (dir)
        closedir(dir);
    return total;
}

static char scratchName[] = "tilvaro-unpack-fuzz-XXXXXX";

static void removeScratch(void) {
    const int tmp = open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tmp >= 0) {
        removeTree(tmp, scratchName);
        close(tmp);
    }
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int card = -1, scratch = -1;
    if (card < 0) {
        char pattern[sizeof scratchName + 5] = "/tmp/";
        strcat(pattern, scratchName);
        card = memfd_create("card", MFD_CLOEXEC);
        if (card < 0 || !mkdtemp(pattern) || (scratch = open(pattern, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0)
            __builtin_trap();
        memcpy(scratchName, pattern + 5, sizeof scratchName);
        atexit(removeScratch);
    }
    if (ftruncate(card, 0) != 0 || pwrite(card, data, size, 0) != (ssize_t)size)
        __builtin_trap();
    struct RuntimeFooter footer;
    if (findRuntime(card, &footer) != RUNTIME_FOUND || footer.unpackedSize > UNPACK_LIMIT)
        return 0;
    if (footer.offset + footer.size + RUNTIME_FOOTER_SIZE > size)
        __builtin_trap();
    removeTree(scratch, "unpacked");
    if (mkdirat(scratch, "unpacked", 0700) != 0)
        __builtin_trap();
    const int dir = openat(scratch, "unpacked", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        __builtin_trap();
    const enum UnpackResult result = unpackRuntime(card, &footer, dir);
    struct stat manifest;
    const uint64_t written =
        bytesBelow(dir) - (fstatat(dir, MANIFEST_NAME, &manifest, AT_SYMLINK_NOFOLLOW) == 0 ? manifest.st_size : 0);
    if (written > footer.unpackedSize ||
        (result == UNPACK_OK && (written != footer.unpackedSize || checkManifest(dir, &footer) != 0)))
        __builtin_trap();
    close(dir);
    return 0;
}
