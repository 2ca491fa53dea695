// Reads a card from the end of a file: the trailer, then the picture, then the tune.
#pragma once

#include "cardsource.h"
#include "cardtrailer.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

class CardReader : public CardSource {
public:
    CardReader() = default;
    ~CardReader() override;
    CardReader(const CardReader&) = delete;
    CardReader& operator=(const CardReader&) = delete;

    // Opens the file for reading; false when it cannot be opened.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return file != nullptr; }
    uint64_t fileSize() const { return size; }

    // The last 532 bytes; bytes before the start of a shorter file read as zero.
    // nullopt on an I/O error.
    std::optional<CardTrailer> readTrailer() override;
    // PictureSize bytes ending 532 bytes before the end of the file.
    PayloadRead readPicture(const CardTrailer& trailer) override;
    // MusicSize bytes ending PictureSize + 532 bytes before the end of the file.
    PayloadRead readTune(const CardTrailer& trailer) override;

private:
    // A payload of declared bytes ending distanceFromEnd bytes before the end of the file. The bound
    // applies to the bytes the file holds for it: a size declared past the start of the file costs
    // only what is there, and a sparse file's gigabytes are refused unread.
    PayloadRead readPayload(uint64_t distanceFromEnd, uint64_t declared, uint64_t bound);
    // Reads length bytes that end distanceFromEnd bytes before the end of the file, clipped to the file.
    PayloadRead readEndingAt(uint64_t distanceFromEnd, uint64_t length);

    std::FILE* file = nullptr;
    uint64_t size = 0;
};
