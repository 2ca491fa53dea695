// The held private folder and the removal of those left behind.
#include "process/heldtempfolder.h"

#include "process/tempfolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* LockName = "tilvaro.lock";
constexpr std::string_view Prefix = "tilvaro-";

// The lock of this process's folder; its descriptor is closed by the kernel when the process ends.
int heldLock = -1;

// mkdtemp's six letters after the prefix: nothing else is a card's folder.
bool IsCardFolderName(std::string_view name) {
    if (name.size() != Prefix.size() + 6 || name.substr(0, Prefix.size()) != Prefix)
        return false;
    for (const char c : name.substr(Prefix.size()))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

bool IsOurs(const struct stat& info, mode_t kind) {
    return (info.st_mode & S_IFMT) == kind && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// The names directly inside the open folder, read through a descriptor of its own.
std::vector<std::string> NamesIn(int folder) {
    std::vector<std::string> names;
    const int copy = dup(folder);
    if (copy < 0)
        return names;
    DIR* entries = fdopendir(copy);
    if (entries == nullptr) {
        close(copy);
        return names;
    }
    while (const dirent* entry = readdir(entries))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    closedir(entries);
    return names;
}

// Removes the folder named name inside base when it is a card's and its lock is free.
bool RemoveWhenAbandoned(int base, const std::string& name) {
    const int folder = openat(base, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    bool removed = false;
    struct stat info {};
    const int lock = fstat(folder, &info) == 0 && IsOurs(info, S_IFDIR)
                         ? openat(folder, LockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                         : -1;
    struct stat lockInfo {
    }, named{};
    // The lock taken, and still the file of that name: another card sweeping at the same moment
    // may have removed it and the folder already.
    if (lock >= 0 && fstat(lock, &lockInfo) == 0 && S_ISREG(lockInfo.st_mode) &&
        lockInfo.st_uid == geteuid() && flock(lock, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(folder, LockName, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == lockInfo.st_dev &&
        named.st_ino == lockInfo.st_ino) {
        for (const std::string& entry : NamesIn(folder))
            if (entry != LockName)
                unlinkat(folder, entry.c_str(), 0); // a folder inside is refused, so the folder stays
        unlinkat(folder, LockName, 0);
        removed = unlinkat(base, name.c_str(), AT_REMOVEDIR) == 0;
    }
    if (lock >= 0)
        close(lock);
    close(folder);
    return removed;
}

} // namespace

std::string createHeldTempFolder() {
    const std::string folder = createPrivateTempFolder();
    // Made under another name and locked before it takes the lock's name, so that no sweep ever
    // sees a lock file nobody holds in a folder whose card is running.
    const std::string making = folder + LockName + ".new";
    const int lock = open(making.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0 ||
        rename(making.c_str(), (folder + LockName).c_str()) != 0) {
        const int error = errno;
        if (lock >= 0)
            close(lock);
        unlink(making.c_str());
        rmdir(folder.c_str());
        throw std::runtime_error("Cannot lock the temporary folder " + folder + ": " + std::strerror(error));
    }
    if (heldLock >= 0)
        close(heldLock);
    heldLock = lock;
    return folder;
}

void releaseHeldTempFolder(const std::string& folder) {
    unlink((folder + (folder.ends_with('/') ? "" : "/") + LockName).c_str());
    if (heldLock >= 0)
        close(heldLock);
    heldLock = -1;
}

int removeAbandonedTempFolders(const std::string& base) {
    const int folder = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return 0;
    int removed = 0;
    for (const std::string& name : NamesIn(folder))
        if (IsCardFolderName(name) && RemoveWhenAbandoned(folder, name))
            ++removed;
    close(folder);
    return removed;
}
