// The size a card's picture claims, read from its header alone before any decoder sees the file:
// the JPEG's frame header (SOFn) or the bitmap's header. Every player refuses a picture here that
// its decoders could not open or that lies beyond the bounds, so a platform's decoder never gets
// the chance to take a forged size at its word.
#pragma once

#include "cardpicturekind.h"

#include <cstdint>
#include <span>

struct PictureHeader {
    enum class Verdict {
        Fits,         // a picture of its kind, within the player's bounds
        NotOfItsKind, // no header of its kind, cut off before the size, or a size of no pixels
        TooLarge,     // a longer side or more pixels than the player holds
    };
    Verdict verdict = Verdict::NotOfItsKind;
    // The size the header claims, once it was read (0 before).
    uint32_t width = 0;
    uint32_t height = 0;

    bool fits() const { return verdict == Verdict::Fits; }
};

// Markers and headers are walked as libjpeg and the bitmap readers walk them: a JPEG's size is its
// first frame header's, found before its first scan; a bitmap has a core (12-byte) header or one of
// 40 bytes or more. A kind of None has no header.
PictureHeader ReadPictureHeader(CardPictureKind kind, std::span<const uint8_t> file);
