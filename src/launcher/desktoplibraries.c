// Searches LD_LIBRARY_PATH, /etc/ld.so.cache and the default folders, in the loader's order.
#include "desktoplibraries.h"

#include "desktoplibrarylist.h"

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// A file the loader could load for a 64-bit x86 program: a regular file with an ELF header of that
// class and machine. Opened without waiting, since a FIFO of a library's name would wait for a
// writer forever; the loader takes nothing but a regular file either.
static int loadableAt(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return 0;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return 0;
    }
    unsigned char header[20];
    const ssize_t n = read(fd, header, sizeof header);
    close(fd);
    return n == (ssize_t)sizeof header &&
           memcmp(header,
                  "\x7F"
                  "ELF",
                  4) == 0 &&
           header[4] == 2 && header[18] == 62 && header[19] == 0;
}

static int inFolder(const char* folder, size_t length, const char* soname) {
    char path[4096];
    if (length == 0 || length + strlen(soname) + 2 > sizeof path)
        return 0;
    memcpy(path, folder, length);
    path[length] = '/';
    strcpy(path + length + 1, soname);
    return loadableAt(path);
}

static int inSearchPath(const char* folders, const char* soname) {
    if (!folders)
        return 0;
    while (*folders) {
        const size_t length = strcspn(folders, ":;");
        if (inFolder(folders, length, soname))
            return 1;
        folders += length + (folders[length] ? 1 : 0);
    }
    return 0;
}

// The loader's cache, in the format glibc has written since 2.32 ("glibc-ld.so.cache1.1"): a header,
// entries of flags, name, path, then the strings; names and paths are offsets from the header.
struct LoaderCache {
    const unsigned char* data;
    size_t size;
    size_t header;  // where the new-format header starts
    uint32_t count; // entries
};

static const char kCacheMagic[] = "glibc-ld.so.cache1.1";
enum { kCacheHeaderSize = 48, kCacheEntrySize = 24, kX8664Lib64 = 0x0300, kElfLibc6 = 0x0003 };

static uint32_t le32(const unsigned char* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static int openCache(struct LoaderCache* cache) {
    memset(cache, 0, sizeof *cache);
    const int fd = open("/etc/ld.so.cache", O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0)
        return -1;
    if (fstat(fd, &st) != 0 || st.st_size < kCacheHeaderSize || st.st_size > (64 << 20)) {
        close(fd);
        return -1;
    }
    void* data = mmap(NULL, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (data == MAP_FAILED)
        return -1;
    cache->data = data;
    cache->size = (size_t)st.st_size;
    // An old-format part may come first; the new header follows it.
    const void* found = memmem(cache->data, cache->size, kCacheMagic, sizeof kCacheMagic - 1);
    if (!found)
        return 0;
    cache->header = (size_t)((const unsigned char*)found - cache->data);
    if (cache->size - cache->header < kCacheHeaderSize)
        return 0;
    const uint32_t count = le32(cache->data + cache->header + 20);
    if (count > (cache->size - cache->header - kCacheHeaderSize) / kCacheEntrySize)
        return 0;
    cache->count = count;
    return 0;
}

// The string at offset from the header, or NULL when it does not end inside the file.
static const char* cacheString(const struct LoaderCache* cache, uint32_t offset) {
    const size_t at = cache->header + offset;
    if (offset >= cache->size || at >= cache->size || !memchr(cache->data + at, '\0', cache->size - at))
        return NULL;
    return (const char*)cache->data + at;
}

static int inCache(const struct LoaderCache* cache, const char* soname) {
    for (uint32_t i = 0; i < cache->count; ++i) {
        const unsigned char* entry =
            cache->data + cache->header + kCacheHeaderSize + (size_t)i * kCacheEntrySize;
        const uint32_t flags = le32(entry);
        if ((flags & 0xFF00) != kX8664Lib64 || (flags & 0x00FF) != kElfLibc6)
            continue;
        const char* name = cacheString(cache, le32(entry + 4));
        if (!name || strcmp(name, soname) != 0)
            continue;
        const char* path = cacheString(cache, le32(entry + 8));
        if (path && loadableAt(path))
            return 1;
    }
    return 0;
}

static const char* const kDefaultFolders[] = {
    "/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64", "/usr/lib64", "/lib", "/usr/lib"};

const struct DesktopLibrary* missingDesktopLibrary(void) {
    struct LoaderCache cache;
    const int haveCache = openCache(&cache) == 0;
    const char* searchPath = getenv("LD_LIBRARY_PATH");
    const struct DesktopLibrary* missing = NULL;
    for (size_t i = 0; i < sizeof kDesktopLibraries / sizeof kDesktopLibraries[0] && !missing; ++i) {
        const char* soname = kDesktopLibraries[i].soname;
        int found = inSearchPath(searchPath, soname) || (haveCache && inCache(&cache, soname));
        for (size_t f = 0; !found && f < sizeof kDefaultFolders / sizeof kDefaultFolders[0]; ++f)
            found = inFolder(kDefaultFolders[f], strlen(kDefaultFolders[f]), soname);
        if (!found)
            missing = &kDesktopLibraries[i];
    }
    if (haveCache && cache.data)
        munmap((void*)cache.data, cache.size);
    return missing;
}
