// Why a picture file was refused, as a value the player and the card writer share.
#pragma once

#include "card/picturebounds.h"

#include <cstdint>
#include <string>

enum class PictureFault {
    None,
    Unreadable,         // the file could not be opened or read, or is not a regular file
    FileTooLarge,       // more bytes than any picture the player reads
    Damaged,            // not a picture of its kind, or its data does not decode
    Truncated,          // the data ends before the picture does
    TooLarge,           // more pixels or a longer side than the player holds
    UnsupportedColours, // a colour layout the player cannot turn into RGB
    TooManyScans,       // a progressive file of more scans than any real encoder writes
};

struct PictureVerdict {
    PictureFault fault = PictureFault::None;
    // The size the file's header claims, once it was read (0 before).
    int32_t width = 0;
    int32_t height = 0;
    // A detail for the reason, such as the number of colour components.
    std::string detail;

    bool ok() const { return fault == PictureFault::None; }
};

// A one-line reason in plain words, e.g. "truncated JPEG: the data ends before the picture does".
// kind is "JPEG" or "BMP".
std::string describePictureVerdict(const PictureVerdict& verdict, const std::string& kind);
