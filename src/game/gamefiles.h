// What the game's start-up and shut-down need of the file system: the card at the end of the
// program, a private folder to unpack it into, and removing what was unpacked.
#pragma once

#include "game/cardread.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Paths are UTF-8; a front end turns them into what its system takes.
class GameFiles {
public:
    virtual ~GameFiles() = default;
    // The card at the end of the program's own file (or of the file a test names).
    virtual CardRead ReadCard() = 0;
    // A new folder only this user can enter; its path ends with a separator. Throws
    // std::runtime_error with the text the player shows when it cannot be made.
    virtual std::string CreatePrivateFolder() = 0;
    // Throws std::runtime_error with the text the player shows when the file cannot be written.
    virtual void WriteWholeFile(const std::string& path, const uint8_t* data, std::size_t size) = 0;
    // Neither reports a failure: the program is ending, or the file is of no further use.
    virtual void RemoveFile(const std::string& path) = 0;
    virtual void RemoveEmptyFolder(const std::string& path) = 0;
};
