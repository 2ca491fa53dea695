// The 532-byte record at the very end of a card file, and its byte layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

inline constexpr std::size_t kCardTrailerSize = 532;

struct CardTrailer {
    // Texts are kept as the card's 8-bit (Windows-1252) bytes, up to the first NUL in the slot.
    std::string Sender;                // offset 0, slot 128
    std::string Recipient;             // offset 128, slot 128
    std::string Message;               // offset 256, slot 256
    uint32_t PictureSize = 0;          // offset 512
    uint32_t MusicSize = 0;            // offset 516
    uint8_t PictureIsBmp = 0;          // offset 520
    int8_t BoardMode = 0;              // offset 521
    int8_t BoardCols = 0;              // offset 522
    int8_t BoardRows = 0;              // offset 523
    std::array<uint8_t, 4> Reserved{}; // offset 524, ignored by the player
    uint32_t BackColor = 0;            // offset 528

    bool operator==(const CardTrailer&) const = default;
};

// Decodes the record; a text slot without a NUL is cut at the slot's end.
CardTrailer decodeTrailer(std::span<const uint8_t, kCardTrailerSize> bytes);

// Encodes the record; nullopt when a text does not fit its slot with its NUL, or holds a NUL
// of its own (the reader would cut it there).
std::optional<std::array<uint8_t, kCardTrailerSize>> encodeTrailer(const CardTrailer& trailer);
