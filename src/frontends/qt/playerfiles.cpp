// The game's files on Linux.
#include "frontends/qt/playerfiles.h"

#include "frontends/qt/gameimages.h"
#include "process/heldtempfolder.h"
#include "process/tempfolder.h"

#include <cstdio>
#include <utility>

PlayerFiles::PlayerFiles(std::string cardPath, std::function<CardAhead()> readAhead)
    : cardPath(std::move(cardPath)), readAhead(std::move(readAhead)) {}

CardRead PlayerFiles::ReadCard() {
    CardAhead ahead = readAhead ? readAhead() : ReadCardFile(cardPath, DecodeCardPicture);
    decodedPicture = std::move(ahead.picture);
    return std::move(ahead.card);
}

std::string PlayerFiles::CreatePrivateFolder() {
    std::string folder = createHeldTempFolder();
    // Should the display go away, Qt ends the program at once; the unpacked files still go.
    removeFolderAtExit(folder);
    // A card killed before its clean-up left its folder beside this one; each run names its own,
    // so without this they would pile up.
    removeAbandonedTempFolders(folder.substr(0, folder.rfind('/', folder.size() - 2) + 1));
    return folder;
}

void PlayerFiles::WriteWholeFile(const std::string& path, const uint8_t* data, std::size_t size) {
    writeWholeFile(path, data, size);
}

void PlayerFiles::RemoveFile(const std::string& path) {
    std::remove(path.c_str());
}

void PlayerFiles::RemoveEmptyFolder(const std::string& path) {
    releaseHeldTempFolder(path);
    removeEmptyFolder(path);
}

std::optional<GamePicture> PlayerFiles::TakeDecodedPicture() {
    return std::exchange(decodedPicture, std::nullopt);
}
