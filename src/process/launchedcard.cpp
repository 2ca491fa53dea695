// The card handed over by a portable card's launcher as an open descriptor.
#include "process/launchedcard.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

// Turns the descriptor number in the environment into a path, once the whole text parses as a
// number and fstat finds an open regular file behind it.
std::optional<std::string> launchedCardPath() {
    const char* value = std::getenv("TILVARO_CARD_FD");
    if (!value)
        return std::nullopt;
    // Copied before unsetenv, which may invalidate the pointer getenv returned.
    const std::string text = value;
    unsetenv("TILVARO_CARD_FD");
    int fd = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
    struct stat info {};
    if (error != std::errc() || end != text.data() + text.size() || fd < 0 || ::fstat(fd, &info) != 0 ||
        !S_ISREG(info.st_mode))
        return std::nullopt;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return "/proc/self/fd/" + text;
}
