// The run's private temporary folder and safe whole-file writes into it.
#include "process/tempfolder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The folder the exit hook removes; a plain buffer, so nothing of it is destroyed before the hook runs.
char folderAtExit[PATH_MAX] = {};

void removeFolderOnExit() {
    if (folderAtExit[0] != '\0')
        removeFolderAndFiles(folderAtExit);
}

std::runtime_error systemError(const std::string& what, const std::string& path, int error) {
    return std::runtime_error(what + " " + path + ": " + std::strerror(error));
}

} // namespace

std::string createPrivateTempFolder() {
    std::string base = "/tmp";
    if (const char* env = std::getenv("TMPDIR"); env != nullptr && env[0] != '\0')
        base = env;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::string pattern = base + (base == "/" ? "" : "/") + "tilvaro-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp makes the folder with mode 0700, so nobody else can plant files in it.
    if (mkdtemp(buffer.data()) == nullptr)
        throw systemError("Cannot create a temporary folder in", base, errno);
    return std::string(buffer.data()) + "/";
}

bool removeEmptyFolder(const std::string& path) {
    return rmdir(path.c_str()) == 0;
}

void removeFolderAndFiles(const std::string& path) {
    const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    if (DIR* entries = fdopendir(folder)) {
        while (const dirent* entry = readdir(entries)) {
            // A folder inside is not ours to empty; rmdir then leaves both.
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                unlinkat(folder, entry->d_name, 0);
        }
        closedir(entries);
    } else {
        close(folder);
    }
    rmdir(path.c_str());
}

void removeFolderAtExit(const std::string& path) {
    static const bool registered = std::atexit(removeFolderOnExit) == 0;
    if (!registered || path.size() >= sizeof folderAtExit)
        return;
    std::memcpy(folderAtExit, path.c_str(), path.size() + 1);
}

void writeWholeFile(const std::string& path, const void* data, std::size_t size) {
    // O_NONBLOCK keeps a planted FIFO from stalling the open; it means nothing for a regular file.
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        throw systemError("Cannot create file", path, errno);
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        throw std::runtime_error("Cannot create file " + path + ": not a regular file");
    }
    const auto* bytes = static_cast<const char*>(data);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, bytes + written, size - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            close(fd);
            throw systemError("Cannot write file", path, error);
        }
        written += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0)
        throw systemError("Cannot write file", path, errno);
}
