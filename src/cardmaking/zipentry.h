// A zip archive of one file, written as the file's bytes arrive: how a card travels by e-mail or
// chat without losing its permission to run, since unzip and the desktops' archive tools restore
// the Unix mode an archive made on Unix records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

class ZipEntryWriter {
public:
    ZipEntryWriter() = default;
    ~ZipEntryWriter();
    ZipEntryWriter(const ZipEntryWriter&) = delete;
    ZipEntryWriter& operator=(const ZipEntryWriter&) = delete;

    // Starts the archive at the beginning of fd (a regular file, empty) with one entry, name, of
    // the given Unix permission bits; its bytes follow through write. A reason on failure.
    std::optional<std::string> begin(int fd, const std::string& name, uint32_t mode, std::time_t modified);
    std::optional<std::string> write(const uint8_t* data, std::size_t size);
    // Ends the entry and writes the archive's directory.
    std::optional<std::string> finish();

private:
    std::optional<std::string> deflateSome(const uint8_t* data, std::size_t size, bool last);
    std::optional<std::string> put(const uint8_t* data, std::size_t size);

    struct Stream;
    Stream* stream = nullptr;
    int fd = -1;
    std::string name;
    uint32_t mode = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t crc = 0;
    uint64_t plainSize = 0;
    uint64_t packedSize = 0;
    uint64_t written = 0;
};
