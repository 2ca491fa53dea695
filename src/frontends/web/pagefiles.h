// The game's files in a page: the card the page carries, read by the card reader from the page's
// in-memory file system, and a private folder there for what the game unpacks.
#pragma once

#include "game/gamefiles.h"
#include "game/gamepicture.h"

#include <optional>
#include <string>
#include <utility>

// Where the page's card is put for the card reader, in the page's own memory.
inline constexpr const char* kPageCardPath = "/card";

class PageFiles : public GameFiles {
public:
    // Reads the card at kPageCardPath now, before the game starts, so that its picture can be
    // decoded by the browser, which does it asynchronously.
    void ReadAhead();
    const CardRead& Ahead() const { return card; }
    // The card's picture as the browser decoded it, until the game takes it; nullopt when it did
    // not decode, or when it has been taken. The page keeps the browser's pixels and hands them over
    // again for a second reading (the thumbnail's), so the game's memory holds no spare copy.
    void SetDecodedPicture(std::optional<GamePicture> picture) { decoded = std::move(picture); }
    std::optional<GamePicture> TakeDecodedPicture() { return std::exchange(decoded, std::nullopt); }
    bool HoldsDecodedPicture() const { return decoded.has_value(); }

    CardRead ReadCard() override;
    std::string CreatePrivateFolder() override;
    void WriteWholeFile(const std::string& path, const uint8_t* data, std::size_t size) override;
    void RemoveFile(const std::string& path) override;
    void RemoveEmptyFolder(const std::string& path) override;

private:
    CardRead card;
    std::optional<GamePicture> decoded;
};
