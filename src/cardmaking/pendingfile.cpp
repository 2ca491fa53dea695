// The temporary card file and the signal handlers that clean it up.
#include "cardmaking/pendingfile.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int cleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler needs, in storage it may read from a signal: a fixed buffer and a flag.
char pendingPath[PATH_MAX + 1];
volatile sig_atomic_t pathIsSet = 0;
struct sigaction previous[std::size(cleanedSignals)];

void removeAndEnd(int signal) {
    if (pathIsSet)
        ::unlink(pendingPath);
    // End the way the signal would have ended us, so the caller sees the real cause.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

sigset_t cleanedSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : cleanedSignals)
        sigaddset(&set, s);
    return set;
}

} // namespace

std::optional<std::string> unwritableTarget(const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0)
        return std::nullopt; // nothing there yet, or a link to nothing, which the card replaces
    if (S_ISDIR(st.st_mode))
        return "the output '" + target + "' is a folder";
    if (!S_ISREG(st.st_mode))
        return "the output '" + target +
               "' is not a regular file (a card never replaces a device, FIFO or socket)";
    return std::nullopt;
}

PendingFile::~PendingFile() {
    discard();
}

std::optional<std::string> PendingFile::create(const std::string& wanted) {
    if (auto reason = unwritableTarget(wanted))
        return reason;
    const std::filesystem::path outPath(wanted);
    const std::filesystem::path dir = outPath.has_parent_path() ? outPath.parent_path() : ".";
    // The hidden name adds eight bytes; beside a name too long for that, a short one does.
    const std::string name = outPath.filename().string();
    if (name.size() > NAME_MAX)
        return "cannot write '" + wanted + "': " + std::strerror(ENAMETOOLONG);
    const std::string hidden = name.size() + 8 <= NAME_MAX ? "." + name + ".XXXXXX" : ".tilvaro-card.XXXXXX";
    std::string pattern = (dir / hidden).string();
    if (pattern.size() > PATH_MAX)
        return "cannot create a file beside '" + wanted + "': " + std::strerror(ENAMETOOLONG);

    // No signal may come between the file's creation and the handler that knows its name.
    const sigset_t set = cleanedSet();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &set, &old);
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        sigprocmask(SIG_SETMASK, &old, nullptr);
        return "cannot create a file beside '" + wanted + "': " + std::strerror(err);
    }
    std::memcpy(pendingPath, pattern.c_str(), pattern.size() + 1);
    pathIsSet = 1;
    struct sigaction handler {};
    handler.sa_handler = removeAndEnd;
    sigemptyset(&handler.sa_mask);
    for (std::size_t i = 0; i < std::size(cleanedSignals); ++i)
        sigaction(cleanedSignals[i], &handler, &previous[i]);
    sigprocmask(SIG_SETMASK, &old, nullptr);

    target = wanted;
    temporaryPath = pattern;
    descriptor = fd;
    owning = true;
    return std::nullopt;
}

std::optional<std::string> PendingFile::commit() {
    std::optional<std::string> error;
    if (::close(descriptor) != 0)
        error = "cannot write '" + temporaryPath + "': " + std::strerror(errno);
    descriptor = -1;
    // Checked again just before the rename: the target may have become something else meanwhile.
    if (!error)
        error = unwritableTarget(target);
    if (!error && std::rename(temporaryPath.c_str(), target.c_str()) != 0)
        error = "cannot write '" + target + "': " + std::strerror(errno);
    if (!error)
        committed = true;
    discard();
    return error;
}

void PendingFile::discard() {
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
    if (!owning)
        return;
    const sigset_t set = cleanedSet();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &set, &old);
    if (!committed)
        ::unlink(temporaryPath.c_str());
    pathIsSet = 0;
    for (std::size_t i = 0; i < std::size(cleanedSignals); ++i)
        sigaction(cleanedSignals[i], &previous[i], nullptr);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    owning = false;
}
