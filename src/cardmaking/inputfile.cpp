// Bounded reading of regular files.
#include "cardmaking/inputfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string cannotRead(const std::string& what, const std::string& path, int err) {
    return "cannot read the " + what + " '" + path + "': " + std::strerror(err);
}

// A size as a person reads it: whole megabytes (of 2^20 bytes) when it is one, else bytes.
std::string inWords(uint64_t bytes) {
    constexpr uint64_t kMegabyte = uint64_t{1} << 20;
    if (bytes >= kMegabyte && bytes % kMegabyte == 0)
        return std::to_string(bytes / kMegabyte) + " MB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

int openRegularFile(const std::string& what, const std::string& path, uint64_t& size, std::string& reason) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        reason = cannotRead(what, path, errno);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        reason = cannotRead(what, path, errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = S_ISDIR(st.st_mode) ? cannotRead(what, path, EISDIR)
                                     : "the " + what + " '" + path +
                                           "' is not a regular file (a device, FIFO or socket is never read)";
        ::close(fd);
        return -1;
    }
    // Reads of a regular file never wait; back to ordinary blocking reads.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    size = static_cast<uint64_t>(st.st_size);
    return fd;
}

std::optional<std::string> readInputFile(const std::string& what, const std::string& path, uint64_t limit,
                                         std::vector<uint8_t>& bytes) {
    std::string reason;
    uint64_t size = 0;
    const int fd = openRegularFile(what, path, size, reason);
    if (fd < 0)
        return reason;
    const auto tooLarge = [&] {
        return "the " + what + " '" + path + "' is too large for a card (" + inWords(limit - 1) + " at most)";
    };
    if (size >= limit) {
        ::close(fd);
        return tooLarge();
    }
    bytes.assign(static_cast<std::size_t>(size), 0);
    std::size_t got = 0;
    std::optional<std::string> error;
    for (;;) {
        if (got == bytes.size()) {
            // A file that grew since it was measured is read on, up to the bound.
            if (bytes.size() + 1 >= limit) {
                uint8_t probe = 0;
                if (::read(fd, &probe, 1) > 0)
                    error = tooLarge();
                break;
            }
            bytes.resize(std::min<uint64_t>(limit - 1, bytes.size() + 65536));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = cannotRead(what, path, errno);
            break;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return error;
}
