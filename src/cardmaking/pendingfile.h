// A card being written: a hidden temporary file beside the target that becomes the target only
// when it is whole, and that is removed however the writing ends, an interrupting signal included.
#pragma once

#include <optional>
#include <string>

class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Refuses a target that exists and is not a regular file (a device, FIFO, socket or folder is
    // never replaced), then creates ".NAME.XXXXXX" beside it (".tilvaro-card.XXXXXX" beside a name
    // too long to take eight bytes more). While the file is pending, SIGINT,
    // SIGTERM and SIGHUP remove it before they end the program. One pending file at a time.
    std::optional<std::string> create(const std::string& target);
    int fd() const { return descriptor; }
    const std::string& path() const { return temporaryPath; }

    // Closes the file and renames it over the target.
    std::optional<std::string> commit();

private:
    void discard();

    std::string target;
    std::string temporaryPath;
    int descriptor = -1;
    bool owning = false; // the signal handlers and the temporary file are ours
    bool committed = false;
};

// Why target may not be written (it exists and is not a regular file), or nullopt.
std::optional<std::string> unwritableTarget(const std::string& target);
