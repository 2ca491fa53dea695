// The runtime cache: $XDG_CACHE_HOME/tilvaro/<hash>/, private to the user. A runtime is unpacked
// under a temporary name and renamed into place, so a folder with the hash's name was whole once; its
// manifest tells whether it still is, and a damaged one is renamed away and unpacked afresh. Two cards
// starting at once both unpack and the second rename loses harmlessly. A card in use holds a shared
// lock on its folder, and pruning takes an exclusive one, so a runtime in use is never removed; an
// unpack under way holds an exclusive lock on its folder, so only the pieces of an unpack that died
// are removed. Renaming a runtime away from its hash's name happens under a lock on the cache folder,
// so two starts never both rename, one of them a runtime the other has just put there.
#include "runtimecache.h"

#include "runtimemanifest.h"
#include "unpackroom.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

enum { UNUSED_DAYS = 30, DAY = 24 * 60 * 60, LEFTOVER_GRACE_SECONDS = 60 };

static const char kUnpackPrefix[] = ".unpack-", kPrunePrefix[] = ".prune-",
                  kTemporaryPrefix[] = "tilvaro-runtime-";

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
    return fstatvfs(dirFd, &vfs) != 0 || roomAvailable(vfs.f_bavail, vfs.f_frsize) >= roomToUnpack(bytes);
}

static int letsProgramsRun(int dirFd) {
    struct statvfs vfs;
    return fstatvfs(dirFd, &vfs) != 0 || !(vfs.f_flag & ST_NOEXEC);
}

// A fresh name starting with prefix, the process id first so that pruning can tell whose it is.
static void freshName(const char* prefix, int attempt, char* name, size_t nameSize) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    snprintf(name, nameSize, "%s%ld-%lx", prefix, (long)getpid(),
             (unsigned long)(now.tv_nsec ^ ((unsigned long)attempt << 20) ^ (unsigned long)now.tv_sec));
}

// Makes a new private folder with a fresh name starting with prefix inside parentFd and returns it
// open and exclusively locked: the lock tells pruning that its maker is alive.
static int makePrivateFolder(int parentFd, const char* prefix, char* name, size_t nameSize) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        freshName(prefix, attempt, name, nameSize);
        if (mkdirat(parentFd, name, 0700) == 0) {
            const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0)
                return fd;
            if (fd >= 0)
                close(fd);
            continue;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// The folder `name`, made when it is missing, opened as ours; *notOurs when another user owns it.
static int openOwnFolder(int parentFd, const char* name, int* notOurs) {
    *notOurs = 0;
    if (mkdirat(parentFd, name, 0700) != 0 && errno != EEXIST)
        return -1;
    struct stat st;
    if (fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid != getuid()) {
        *notOurs = 1;
        return -1;
    }
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 &&
        (fstat(fd, &st) != 0 || st.st_uid != getuid() || ((st.st_mode & 077) && fchmod(fd, 0700) != 0))) {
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

// Renames the runtime under `hash`, when it is still the folder `held`, to a fresh .prune- name.
static int renameAway(int rootFd, const char* hash, const struct stat* held, char* doomed,
                      size_t doomedSize) {
    freshName(kPrunePrefix, 0, doomed, doomedSize);
    while (flock(rootFd, LOCK_EX) != 0 && errno == EINTR)
        ;
    struct stat named;
    const int moved = fstatat(rootFd, hash, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                      named.st_ino == held->st_ino && named.st_dev == held->st_dev &&
                      renameat(rootFd, hash, rootFd, doomed) == 0;
    flock(rootFd, LOCK_UN);
    return moved ? 0 : -1;
}

// A piece left in parentFd (an unpack cut short, a runtime renamed away, a temporary runtime) is removed
// once nothing holds its lock and the process named in it is gone; a piece a minute old whose lock is
// free is removed too, since its process id may have been given to another process meanwhile.
static void removeIfAbandoned(int parentFd, const char* name, const char* prefix, time_t now) {
    struct stat st;
    if (fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != getuid())
        return;
    const long maker = strtol(name + strlen(prefix), NULL, 10);
    const int makerAlive = maker > 0 && (kill((pid_t)maker, 0) == 0 || errno == EPERM);
    if (makerAlive && now - st.st_mtime <= LEFTOVER_GRACE_SECONDS)
        return;
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        removeTree(parentFd, name);
    close(fd);
}

// Calls visit for each entry of the folder dirFd, "." and ".." included.
static void forEachEntry(int dirFd, void (*visit)(int dirFd, const char* name, void* context),
                         void* context) {
    const int fd = dup(dirFd);
    DIR* dir = fd >= 0 ? fdopendir(fd) : NULL;
    if (!dir) {
        if (fd >= 0)
            close(fd);
        return;
    }
    struct dirent* e;
    while ((e = readdir(dir)) != NULL)
        visit(dirFd, e->d_name, context);
    closedir(dir);
}

struct PruneRun {
    const char* keep;
    time_t now;
};

// One entry of the cache: a piece nobody holds goes, and so does a runtime unused for a month.
static void pruneEntry(int rootFd, const char* name, void* context) {
    const struct PruneRun* run = context;
    if (strncmp(name, kUnpackPrefix, sizeof kUnpackPrefix - 1) == 0)
        removeIfAbandoned(rootFd, name, kUnpackPrefix, run->now);
    else if (strncmp(name, kPrunePrefix, sizeof kPrunePrefix - 1) == 0)
        removeIfAbandoned(rootFd, name, kPrunePrefix, run->now);
    struct stat st;
    if (!isRuntimeName(name) || strcmp(name, run->keep) == 0 ||
        fstatat(rootFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        run->now - st.st_mtime <= UNUSED_DAYS * DAY)
        return;
    const int old = openat(rootFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (old < 0)
        return;
    char doomed[64];
    // Renamed away while locked, so a card that opens it next finds nothing and unpacks afresh.
    if (flock(old, LOCK_EX | LOCK_NB) == 0 && fstat(old, &st) == 0 &&
        renameAway(rootFd, name, &st, doomed, sizeof doomed) == 0)
        removeTree(rootFd, doomed);
    close(old);
}

// Removes runtimes unused for a month and pieces nobody holds; never a runtime in use.
static void prune(int rootFd, const char* keep) {
    struct PruneRun run = {keep, time(NULL)};
    forEachEntry(rootFd, pruneEntry, &run);
}

enum Entry { ENTRY_USABLE, ENTRY_ABSENT, ENTRY_NOT_OURS };

// A runtime whose manifest does not hold is never started and never marked as used: it is renamed
// away, and removed at once unless a running card still holds it (a later start removes it then).
static void discardDamaged(int rootFd, const char* hash, int fd, const struct stat* held) {
    char doomed[64];
    if (renameAway(rootFd, hash, held, doomed, sizeof doomed) == 0 && flock(fd, LOCK_EX | LOCK_NB) == 0)
        removeTree(rootFd, doomed);
    close(fd);
}

// The cached runtime, opened without following a link, checked against its manifest, locked for use
// and marked as used now; or why there is none to use.
static enum Entry openExisting(int rootFd, const struct RuntimeFooter* footer, int* out) {
    struct stat named, held;
    if (fstatat(rootFd, footer->hash, &named, AT_SYMLINK_NOFOLLOW) != 0)
        return ENTRY_ABSENT;
    if (!S_ISDIR(named.st_mode)) {
        // A link or a file planted under the runtime's name is taken away, never followed.
        unlinkat(rootFd, footer->hash, 0);
        return ENTRY_ABSENT;
    }
    if (named.st_uid != getuid())
        return ENTRY_NOT_OURS;
    // Left open across exec on purpose: the player holds the shared lock while it runs.
    const int fd = openat(rootFd, footer->hash, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) {
        // Ours and not even readable: no use to anyone, and in the way of a fresh unpack.
        char doomed[64];
        renameAway(rootFd, footer->hash, &named, doomed, sizeof doomed);
        return ENTRY_ABSENT;
    }
    if (flock(fd, LOCK_SH) != 0 || fstat(fd, &held) != 0 || held.st_uid != getuid() ||
        fstatat(rootFd, footer->hash, &named, AT_SYMLINK_NOFOLLOW) != 0 || held.st_ino != named.st_ino ||
        held.st_dev != named.st_dev) {
        close(fd);
        return ENTRY_ABSENT;
    }
    if (checkManifest(fd, footer) != 0) {
        discardDamaged(rootFd, footer->hash, fd, &held);
        return ENTRY_ABSENT;
    }
    futimens(fd, NULL);
    *out = fd;
    return ENTRY_USABLE;
}

// The cache's base folder: $XDG_CACHE_HOME, else ~/.cache; *mayMakeParents for the former.
static int cacheBase(char* path, size_t size, int* mayMakeParents) {
    const char* xdg = getenv("XDG_CACHE_HOME");
    const char* home = getenv("HOME");
    int n;
    *mayMakeParents = xdg && xdg[0] == '/';
    if (*mayMakeParents)
        n = snprintf(path, size, "%s", xdg);
    else if (home && home[0] == '/')
        n = snprintf(path, size, "%s/.cache", home);
    else
        return -1;
    if (n <= 0 || (size_t)n >= size)
        return -1;
    while (n > 1 && path[n - 1] == '/')
        path[--n] = '\0';
    return 0;
}

// Makes the base folder, and with makeParents every missing folder above it as mkdir -p does, each one
// private. *made is the length of the path of the first folder this start made, 0 when it made none.
static int makeBase(char* path, int makeParents, size_t* made) {
    *made = 0;
    const size_t length = strlen(path);
    for (size_t end = 1; end <= length; ++end) {
        if (end < length && (path[end] != '/' || !makeParents))
            continue;
        const char kept = path[end];
        path[end] = '\0';
        const int result = mkdir(path, 0700);
        const int err = errno;
        path[end] = kept;
        if (result == 0 && *made == 0)
            *made = end;
        else if (result != 0 && err != EEXIST && end == length)
            return -1;
    }
    return 0;
}

// Removes the folders makeBase made, deepest first, as long as they are empty.
static void removeMade(char* path, size_t made) {
    if (made == 0)
        return;
    size_t length = strlen(path);
    while (length >= made) {
        path[length] = '\0';
        if (rmdir(path) != 0)
            return;
        while (length > 0 && path[length - 1] != '/')
            --length;
        while (length > 1 && path[length - 1] == '/')
            --length;
    }
}

enum UnpackResult openCachedRuntime(int cardFd, const struct RuntimeFooter* footer,
                                    struct UnpackedRuntime* out) {
    // Room after the base for "/tilvaro/", the runtime's hash and the names inside it.
    char base[sizeof out->path - 128];
    int makeParents = 0;
    size_t made = 0;
    if (cacheBase(base, sizeof base, &makeParents) != 0)
        return UNPACK_WRITE_ERROR;
    if (makeBase(base, makeParents, &made) != 0) {
        removeMade(base, made);
        return UNPACK_WRITE_ERROR;
    }
    const int baseFd = open(base, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int notOurs = 0;
    const int rootFd = baseFd >= 0 ? openOwnFolder(baseFd, "tilvaro", &notOurs) : -1;
    snprintf(out->path, sizeof out->path, "%s/tilvaro", base);
    out->fd = -1;
    out->temporary = 0;
    out->parentFd = -1;
    enum UnpackResult result = UNPACK_OK;
    if (rootFd < 0)
        result = notOurs ? UNPACK_NOT_OURS : UNPACK_WRITE_ERROR;
    else if (!letsProgramsRun(rootFd))
        result = UNPACK_NO_EXEC;
    else {
        snprintf(out->path, sizeof out->path, "%s/tilvaro/%s", base, footer->hash);
        prune(rootFd, footer->hash);
    }
    for (int attempt = 0; result == UNPACK_OK && attempt < 3; ++attempt) {
        if (stopUnpacking) {
            result = UNPACK_INTERRUPTED;
            break;
        }
        const enum Entry entry = openExisting(rootFd, footer, &out->fd);
        if (entry == ENTRY_USABLE)
            break;
        if (entry == ENTRY_NOT_OURS) {
            result = UNPACK_NOT_OURS;
            break;
        }
        if (!hasRoom(rootFd, footer->unpackedSize)) {
            result = UNPACK_NO_ROOM;
            break;
        }
        char name[64];
        const int fresh = makePrivateFolder(rootFd, kUnpackPrefix, name, sizeof name);
        if (fresh < 0) {
            result = errno == ENOSPC || errno == EDQUOT ? UNPACK_NO_ROOM : UNPACK_WRITE_ERROR;
            break;
        }
        result = unpackRuntime(cardFd, footer, fresh);
        // Renamed while still locked, so no other start takes it for a piece left behind.
        if (result == UNPACK_OK && fchmodat(rootFd, name, 0755, 0) == 0 &&
            renameat(rootFd, name, rootFd, footer->hash) == 0) {
            close(fresh);
            if (openExisting(rootFd, footer, &out->fd) == ENTRY_USABLE)
                break;
            continue;
        }
        removeTree(rootFd, name);
        close(fresh);
        if (result != UNPACK_OK)
            break;
        // Another card won the race to rename, or a stale entry is in the way: look again.
    }
    if (result == UNPACK_OK && out->fd < 0)
        result = UNPACK_WRITE_ERROR;
    if (rootFd >= 0)
        close(rootFd);
    // A card that could not use the cache leaves no empty folder behind; one holding runtimes stays.
    if (result != UNPACK_OK && baseFd >= 0 && !notOurs)
        unlinkat(baseFd, "tilvaro", AT_REMOVEDIR);
    if (baseFd >= 0)
        close(baseFd);
    if (result != UNPACK_OK)
        removeMade(base, made);
    return result;
}

static const char* temporaryBase(size_t room) {
    const char* tmp = getenv("TMPDIR");
    return tmp && tmp[0] == '/' && strlen(tmp) <= room ? tmp : "/tmp";
}

enum UnpackResult openTemporaryRuntime(int cardFd, const struct RuntimeFooter* footer,
                                       struct UnpackedRuntime* out) {
    const char* tmp = temporaryBase(sizeof out->path - 128);
    snprintf(out->path, sizeof out->path, "%s", tmp);
    const int parentFd = open(tmp, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return UNPACK_WRITE_ERROR;
    enum UnpackResult result = UNPACK_OK;
    if (!letsProgramsRun(parentFd))
        result = UNPACK_NO_EXEC;
    else if (!hasRoom(parentFd, footer->unpackedSize))
        result = UNPACK_NO_ROOM;
    if (result != UNPACK_OK) {
        close(parentFd);
        return result;
    }
    const int fd = makePrivateFolder(parentFd, kTemporaryPrefix, out->name, sizeof out->name);
    if (fd < 0) {
        const int err = errno;
        close(parentFd);
        return err == ENOSPC || err == EDQUOT ? UNPACK_NO_ROOM : UNPACK_WRITE_ERROR;
    }
    result = unpackRuntime(cardFd, footer, fd);
    if (result != UNPACK_OK) {
        removeTree(parentFd, out->name);
        close(fd);
        close(parentFd);
        return result;
    }
    out->fd = fd;
    out->temporary = 1;
    out->parentFd = parentFd;
    snprintf(out->path, sizeof out->path, "%s/%s", tmp, out->name);
    return UNPACK_OK;
}

void removeTemporaryRuntime(struct UnpackedRuntime* runtime) {
    removeTree(runtime->parentFd, runtime->name);
    close(runtime->fd);
    close(runtime->parentFd);
}

// One entry of the temporary folder: a temporary runtime nobody holds goes.
static void pruneTemporaryEntry(int dirFd, const char* name, void* context) {
    const time_t* now = context;
    if (strncmp(name, kTemporaryPrefix, sizeof kTemporaryPrefix - 1) == 0)
        removeIfAbandoned(dirFd, name, kTemporaryPrefix, *now);
}

void pruneTemporaryFolder(void) {
    const int fd = open(temporaryBase(4096), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    time_t now = time(NULL);
    forEachEntry(fd, pruneTemporaryEntry, &now);
    close(fd);
}
