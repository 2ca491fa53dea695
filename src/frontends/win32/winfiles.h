// The game's files on Windows: the card at the end of the program's own file, a private folder
// under the user's temporary folder, and removing what was unpacked.
#pragma once

#include "game/cardread.h"
#include "game/gamefiles.h"

#include <future>
#include <optional>
#include <string>

class WinFiles : public GameFiles {
public:
    // cardPath: the file whose end holds the card; empty for the program's own file. ahead, when
    // valid, is that card being read on another thread.
    explicit WinFiles(std::string cardPath = {}, std::future<CardAhead> ahead = {});

    CardRead ReadCard() override;
    std::string CreatePrivateFolder() override;
    void WriteWholeFile(const std::string& path, const uint8_t* data, std::size_t size) override;
    void RemoveFile(const std::string& path) override;
    void RemoveEmptyFolder(const std::string& path) override;

    // The running program's own file, UTF-8.
    static std::string ProgramPath();

    // The card's picture as decoded with the card, taken by the first reading of that picture.
    std::optional<GamePicture> TakeDecodedPicture();

    // The folder made by CreatePrivateFolder (empty before), for a clean-up that cannot wait for
    // the game: the session ending.
    const std::string& PrivateFolder() const { return privateFolder; }

private:
    std::string cardPath;
    std::future<CardAhead> ahead;
    std::optional<GamePicture> decodedPicture;
    std::string privateFolder;
    // The lock that tells a later card this folder is in use (a HANDLE).
    void* lock = reinterpret_cast<void*>(-1);
};
