// Where the player reads a card's parts from, in its order: the trailer, then the picture, then the
// tune. CardReader reads them from a file; the player's rule of what to read and when to stop
// (game/cardread.h) works on any source.
#pragma once

#include "cardtrailer.h"

#include <cstdint>
#include <optional>
#include <vector>

// A payload read. An I/O error, or a declared size beyond the payload's bound (card/payloadlimits.h)
// with the bytes in the file, is a failure and yields nothing. A payload that lies partly or wholly
// outside the file is not: it yields the bytes that exist (possibly none), never more than the file
// holds, and says it was cut short.
struct PayloadRead {
    bool ioError = false;
    bool beyondBound = false;
    bool cutShort = false;
    std::vector<uint8_t> bytes;

    bool failed() const { return ioError || beyondBound; }
};

class CardSource {
public:
    virtual ~CardSource() = default;
    // The last 532 bytes; nullopt when they cannot be read.
    virtual std::optional<CardTrailer> readTrailer() = 0;
    virtual PayloadRead readPicture(const CardTrailer& trailer) = 0;
    virtual PayloadRead readTune(const CardTrailer& trailer) = 0;
};
