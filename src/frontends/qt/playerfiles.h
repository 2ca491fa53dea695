// The game's files on Linux: the card read ahead or from its path, a private folder made with
// mkdtemp that goes even when Qt ends the program past the window's clean-up.
#pragma once

#include "game/gamefiles.h"
#include "game/gamepicture.h"

#include <functional>
#include <optional>
#include <string>

class PlayerFiles : public GameFiles {
public:
    PlayerFiles(std::string cardPath, std::function<CardAhead()> readAhead);

    CardRead ReadCard() override;
    std::string CreatePrivateFolder() override;
    void WriteWholeFile(const std::string& path, const uint8_t* data, std::size_t size) override;
    void RemoveFile(const std::string& path) override;
    void RemoveEmptyFolder(const std::string& path) override;

    // The card's JPEG picture as decoded with the card, taken by the first reading of that picture.
    std::optional<GamePicture> TakeDecodedPicture();

private:
    std::string cardPath;
    std::function<CardAhead()> readAhead;
    std::optional<GamePicture> decodedPicture;
};
