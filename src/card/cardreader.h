// Reads a card from the end of a file: the trailer, then the picture, then the tune.
#pragma once

#include "cardtrailer.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// A payload read: an I/O error is a failure; a payload that lies partly or wholly outside
// the file is not, and yields just the bytes that exist (possibly none).
struct PayloadRead {
    bool ioError = false;
    // The trailer declares more than a payload of its kind may hold (card/payloadlimits.h); nothing
    // was read.
    bool beyondBound = false;
    std::vector<uint8_t> bytes;

    bool failed() const { return ioError || beyondBound; }
};

class CardReader {
public:
    CardReader() = default;
    ~CardReader();
    CardReader(const CardReader&) = delete;
    CardReader& operator=(const CardReader&) = delete;

    // Opens the file for reading; false when it cannot be opened.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return file != nullptr; }
    uint64_t fileSize() const { return size; }

    // The last 532 bytes; bytes before the start of a shorter file read as zero.
    // nullopt on an I/O error.
    std::optional<CardTrailer> readTrailer();
    // PictureSize bytes ending 532 bytes before the end of the file.
    PayloadRead readPicture(const CardTrailer& trailer);
    // MusicSize bytes ending PictureSize + 532 bytes before the end of the file.
    PayloadRead readTune(const CardTrailer& trailer);

private:
    // Reads length bytes that end distanceFromEnd bytes before the end of the file, clipped to the file.
    PayloadRead readEndingAt(uint64_t distanceFromEnd, uint64_t length);

    std::FILE* file = nullptr;
    uint64_t size = 0;
};
