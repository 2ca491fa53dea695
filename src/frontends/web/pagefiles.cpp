// The card read by the rule every player reads it by, and files in the page's memory.
#include "pagefiles.h"

#include "game/cardread.h"

#include <cstdio>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

void PageFiles::ReadAhead() {
    card = ReadCardFile(kPageCardPath).card;
}

CardRead PageFiles::ReadCard() {
    return card;
}

std::string PageFiles::CreatePrivateFolder() {
    // The page's file system is the page's alone; one folder a run is enough.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string folder = "/tmp/tilvaro-" + std::to_string(attempt);
        if (::mkdir(folder.c_str(), 0700) == 0)
            return folder + "/";
    }
    throw std::runtime_error("The temporary folder could not be created.");
}

void PageFiles::WriteWholeFile(const std::string& path, const uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        throw std::runtime_error("Cannot create file " + path);
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) {
        std::remove(path.c_str());
        throw std::runtime_error("Cannot write file " + path);
    }
}

void PageFiles::RemoveFile(const std::string& path) {
    std::remove(path.c_str());
}

void PageFiles::RemoveEmptyFolder(const std::string& path) {
    ::rmdir(path.c_str());
}
