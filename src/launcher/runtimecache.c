// The runtime cache: $XDG_CACHE_HOME/tilvaro/<hash>/, private to the user. A runtime is unpacked
// under a temporary name and renamed into place, so a folder with the hash's name is always whole;
// two cards starting at once both unpack and the second rename loses harmlessly. A card in use holds
// a shared lock on its folder, and pruning takes an exclusive one, so a runtime in use is never removed.
#include "runtimecache.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

enum { UNUSED_DAYS = 30, LEFTOVER_DAYS = 1, DAY = 24 * 60 * 60 };

void removeTree(int parentFd, const char* name) {
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        unlinkat(parentFd, name, 0);
        return;
    }
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return;
    }
    struct dirent* e;
    while ((e = readdir(dir)) != NULL) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        if (unlinkat(fd, e->d_name, 0) != 0 && (errno == EISDIR || errno == EPERM))
            removeTree(fd, e->d_name);
    }
    closedir(dir);
    unlinkat(parentFd, name, AT_REMOVEDIR);
}

static int hasRoom(int dirFd, uint64_t bytes) {
    struct statvfs vfs;
    // Block rounding and folders take a little more than the files themselves.
    return fstatvfs(dirFd, &vfs) != 0 || (uint64_t)vfs.f_bavail * vfs.f_frsize >= bytes + bytes / 8 + (1u << 20);
}

// Makes a new private folder with a fresh name starting with prefix inside parentFd.
static int makePrivateFolder(int parentFd, const char* prefix, char* name, size_t nameSize) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        snprintf(name, nameSize, "%s%ld-%lx", prefix, (long)getpid(),
                 (unsigned long)(now.tv_nsec ^ ((unsigned long)attempt << 20) ^ (unsigned long)now.tv_sec));
        if (mkdirat(parentFd, name, 0700) == 0)
            return openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// The folder `base`, made when it is missing, opened as ours.
static int openOwnFolder(int parentFd, const char* name) {
    if (mkdirat(parentFd, name, 0700) != 0 && errno != EEXIST)
        return -1;
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || st.st_uid != getuid() || ((st.st_mode & 077) && fchmod(fd, 0700) != 0))) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

static int isRuntimeName(const char* name) {
    if (strlen(name) != RUNTIME_HASH_LENGTH)
        return 0;
    for (const char* p = name; *p; ++p)
        if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f')))
            return 0;
    return 1;
}

// Removes runtimes unused for a month and unpacks that were cut short; never one in use.
static void prune(int rootFd, const char* keep) {
    const int fd = dup(rootFd);
    DIR* dir = fd >= 0 ? fdopendir(fd) : NULL;
    if (!dir) {
        if (fd >= 0)
            close(fd);
        return;
    }
    const time_t now = time(NULL);
    struct dirent* e;
    while ((e = readdir(dir)) != NULL) {
        struct stat st;
        if (strcmp(e->d_name, keep) == 0 || fstatat(rootFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(st.st_mode))
            continue;
        const time_t age = now - st.st_mtime;
        if (e->d_name[0] == '.' && (strncmp(e->d_name, ".unpack-", 8) == 0 || strncmp(e->d_name, ".prune-", 7) == 0)) {
            if (age > LEFTOVER_DAYS * DAY)
                removeTree(rootFd, e->d_name);
            continue;
        }
        if (!isRuntimeName(e->d_name) || age <= UNUSED_DAYS * DAY)
            continue;
        const int old = openat(rootFd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (old < 0)
            continue;
        char doomed[64];
        snprintf(doomed, sizeof doomed, ".prune-%ld-%.16s", (long)getpid(), e->d_name);
        // Renamed away while locked, so a card that opens it next finds nothing and unpacks afresh.
        if (flock(old, LOCK_EX | LOCK_NB) == 0 && renameat(rootFd, e->d_name, rootFd, doomed) == 0) {
            close(old);
            removeTree(rootFd, doomed);
        } else
            close(old);
    }
    closedir(dir);
}

// The cached runtime if it is whole and ours: locked for use and marked as used now.
static int openExisting(int rootFd, const char* hash) {
    const int fd = openat(rootFd, hash, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) {
        // A link or a file planted under the runtime's name is taken away, never followed.
        if (errno == ELOOP || errno == ENOTDIR)
            unlinkat(rootFd, hash, 0);
        return -1;
    }
    struct stat held, named;
    if (flock(fd, LOCK_SH) != 0 || fstat(fd, &held) != 0 || held.st_uid != getuid() ||
        fstatat(rootFd, hash, &named, AT_SYMLINK_NOFOLLOW) != 0 || held.st_ino != named.st_ino ||
        held.st_dev != named.st_dev) {
        close(fd);
        return -1;
    }
    futimens(fd, NULL);
    return fd;
}

static int cacheBase(char* path, size_t size) {
    const char* xdg = getenv("XDG_CACHE_HOME");
    const char* home = getenv("HOME");
    int n;
    if (xdg && xdg[0] == '/')
        n = snprintf(path, size, "%s", xdg);
    else if (home && home[0] == '/')
        n = snprintf(path, size, "%s/.cache", home);
    else
        return -1;
    return n > 0 && (size_t)n < size - 128 ? 0 : -1;
}

enum UnpackResult openCachedRuntime(int cardFd, const struct RuntimeFooter* footer, struct UnpackedRuntime* out) {
    char base[sizeof out->path];
    if (cacheBase(base, sizeof base) != 0)
        return UNPACK_WRITE_ERROR;
    if (mkdir(base, 0700) != 0 && errno != EEXIST)
        return UNPACK_WRITE_ERROR;
    const int baseFd = open(base, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int rootFd = baseFd >= 0 ? openOwnFolder(baseFd, "tilvaro") : -1;
    if (rootFd < 0) {
        if (baseFd >= 0)
            close(baseFd);
        return UNPACK_WRITE_ERROR;
    }
    snprintf(out->path, sizeof out->path, "%s/tilvaro/%s", base, footer->hash);
    out->temporary = 0;
    out->parentFd = -1;
    enum UnpackResult result = UNPACK_OK;
    for (int attempt = 0; attempt < 3; ++attempt) {
        out->fd = openExisting(rootFd, footer->hash);
        if (out->fd >= 0)
            break;
        if (!hasRoom(rootFd, footer->unpackedSize)) {
            result = UNPACK_NO_ROOM;
            break;
        }
        char name[64];
        const int fresh = makePrivateFolder(rootFd, ".unpack-", name, sizeof name);
        if (fresh < 0) {
            result = errno == ENOSPC || errno == EDQUOT ? UNPACK_NO_ROOM : UNPACK_WRITE_ERROR;
            break;
        }
        result = unpackRuntime(cardFd, footer, fresh);
        close(fresh);
        if (result == UNPACK_OK && fchmodat(rootFd, name, 0755, 0) == 0 &&
            renameat(rootFd, name, rootFd, footer->hash) == 0) {
            out->fd = openExisting(rootFd, footer->hash);
            if (out->fd >= 0)
                break;
            continue;
        }
        removeTree(rootFd, name);
        if (result != UNPACK_OK)
            break;
        // Another card won the race to rename, or a stale entry is in the way: look again.
        result = UNPACK_OK;
    }
    if (result == UNPACK_OK && out->fd < 0)
        result = UNPACK_WRITE_ERROR;
    if (result == UNPACK_OK)
        prune(rootFd, footer->hash);
    close(rootFd);
    // A card that could not use the cache leaves no empty folder behind; one holding runtimes stays.
    if (result != UNPACK_OK)
        unlinkat(baseFd, "tilvaro", AT_REMOVEDIR);
    close(baseFd);
    return result;
}

enum UnpackResult openTemporaryRuntime(int cardFd, const struct RuntimeFooter* footer, struct UnpackedRuntime* out) {
    const char* tmp = getenv("TMPDIR");
    if (!tmp || tmp[0] != '/' || strlen(tmp) > sizeof out->path - 128)
        tmp = "/tmp";
    const int parentFd = open(tmp, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return UNPACK_WRITE_ERROR;
    if (!hasRoom(parentFd, footer->unpackedSize)) {
        close(parentFd);
        return UNPACK_NO_ROOM;
    }
    const int fd = makePrivateFolder(parentFd, "tilvaro-runtime-", out->name, sizeof out->name);
    if (fd < 0) {
        const int err = errno;
        close(parentFd);
        return err == ENOSPC || err == EDQUOT ? UNPACK_NO_ROOM : UNPACK_WRITE_ERROR;
    }
    const enum UnpackResult result = unpackRuntime(cardFd, footer, fd);
    if (result != UNPACK_OK) {
        close(fd);
        removeTree(parentFd, out->name);
        close(parentFd);
        return result;
    }
    out->fd = fd;
    out->temporary = 1;
    out->parentFd = parentFd;
    snprintf(out->path, sizeof out->path, "%s/%s", tmp, out->name);
    return UNPACK_OK;
}
