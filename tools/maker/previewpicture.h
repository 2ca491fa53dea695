// A picture made ready for the previews, by the same preparation the card gets.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct PreviewPicture {
    std::optional<std::string> refusal; // set: the picture cannot go on a card, in the writer's words
    std::vector<std::string> warnings;
    std::string summary; // what the preparation did, in a line
    // The bytes the card will carry, kept so a change of board size checks them again cheaply.
    std::shared_ptr<const std::vector<uint8_t>> cardBytes;
    bool isBmp = false;
    QImage image; // as the player will show it, before the board cuts it
    // What it was prepared for: a picture scaled for the card takes its size from the board, and
    // one with transparent parts takes colour from the background.
    int cols = 0, rows = 0;
    uint32_t backColor = 0;
    bool scaled = false;
    bool transparent = false;
};

// True when earlier, prepared for another board or background, still holds the bytes the card
// would carry, so that only the tile checks need making again.
bool stillHolds(const PreviewPicture& earlier, int cols, int rows, uint32_t backColor);

// Reads and prepares the picture at path for a board of cols x rows on backColor; slow for a large
// photo, so it runs off the window's thread. With earlier, the same picture prepared before and
// still holding (see stillHolds), only the board's tile checks are made again on the bytes the card
// will carry.
PreviewPicture preparePreviewPicture(const std::string& path, int cols, int rows, uint32_t backColor,
                                     const PreviewPicture* earlier = nullptr);
