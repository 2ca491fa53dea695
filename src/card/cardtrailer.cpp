// Turns the 532-byte card record into fields and back.
#include "cardtrailer.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kSenderOffset = 0;
constexpr std::size_t kRecipientOffset = 128;
constexpr std::size_t kMessageOffset = 256;
constexpr std::size_t kNameSlot = 128;
constexpr std::size_t kMessageSlot = 256;
constexpr std::size_t kPictureSizeOffset = 512;
constexpr std::size_t kMusicSizeOffset = 516;
constexpr std::size_t kPictureIsBmpOffset = 520;
constexpr std::size_t kBoardModeOffset = 521;
constexpr std::size_t kBoardColsOffset = 522;
constexpr std::size_t kBoardRowsOffset = 523;
constexpr std::size_t kReservedOffset = 524;
constexpr std::size_t kBackColorOffset = 528;

using TrailerBytes = std::span<const uint8_t, kCardTrailerSize>;

std::string readText(TrailerBytes bytes, std::size_t offset, std::size_t slot) {
    const auto* begin = bytes.data() + offset;
    const auto* end = std::find(begin, begin + slot, uint8_t{0});
    return std::string(begin, end);
}

uint32_t readUint32(TrailerBytes bytes, std::size_t offset) {
    return uint32_t{bytes[offset]} | uint32_t{bytes[offset + 1]} << 8 | uint32_t{bytes[offset + 2]} << 16 |
           uint32_t{bytes[offset + 3]} << 24;
}

int8_t readInt8(TrailerBytes bytes, std::size_t offset) {
    return static_cast<int8_t>(bytes[offset]);
}

// A text must leave room for its NUL, and must not hold one of its own: it would end the text early.
bool writeText(std::array<uint8_t, kCardTrailerSize>& out, std::size_t offset, std::size_t slot,
               const std::string& text) {
    if (text.size() >= slot || text.find('\0') != std::string::npos)
        return false;
    std::memcpy(out.data() + offset, text.data(), text.size());
    return true;
}

void writeUint32(std::array<uint8_t, kCardTrailerSize>& out, std::size_t offset, uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

CardTrailer decodeTrailer(std::span<const uint8_t, kCardTrailerSize> bytes) {
    CardTrailer t;
    t.Sender = readText(bytes, kSenderOffset, kNameSlot);
    t.Recipient = readText(bytes, kRecipientOffset, kNameSlot);
    t.Message = readText(bytes, kMessageOffset, kMessageSlot);
    t.PictureSize = readUint32(bytes, kPictureSizeOffset);
    t.MusicSize = readUint32(bytes, kMusicSizeOffset);
    t.PictureIsBmp = bytes[kPictureIsBmpOffset];
    t.BoardMode = readInt8(bytes, kBoardModeOffset);
    t.BoardCols = readInt8(bytes, kBoardColsOffset);
    t.BoardRows = readInt8(bytes, kBoardRowsOffset);
    std::copy_n(bytes.begin() + kReservedOffset, t.Reserved.size(), t.Reserved.begin());
    t.BackColor = readUint32(bytes, kBackColorOffset);
    return t;
}

std::optional<std::array<uint8_t, kCardTrailerSize>> encodeTrailer(const CardTrailer& trailer) {
    std::array<uint8_t, kCardTrailerSize> out{};
    if (!writeText(out, kSenderOffset, kNameSlot, trailer.Sender) ||
        !writeText(out, kRecipientOffset, kNameSlot, trailer.Recipient) ||
        !writeText(out, kMessageOffset, kMessageSlot, trailer.Message))
        return std::nullopt;
    writeUint32(out, kPictureSizeOffset, trailer.PictureSize);
    writeUint32(out, kMusicSizeOffset, trailer.MusicSize);
    out[kPictureIsBmpOffset] = trailer.PictureIsBmp;
    out[kBoardModeOffset] = static_cast<uint8_t>(trailer.BoardMode);
    out[kBoardColsOffset] = static_cast<uint8_t>(trailer.BoardCols);
    out[kBoardRowsOffset] = static_cast<uint8_t>(trailer.BoardRows);
    std::copy(trailer.Reserved.begin(), trailer.Reserved.end(), out.begin() + kReservedOffset);
    writeUint32(out, kBackColorOffset, trailer.BackColor);
    return out;
}
