// Preparing a photo for a card: checked with the player's own decoders, turned upright by its
// EXIF orientation, shrunk to fit a screen, and written back only when something changed.
#pragma once

#include "cardmaking/cardplatform.h"
#include "cardmaking/screenfit.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

enum class PictureKind { Jpeg, Bmp, Unknown };

// Told by the first bytes: JPEG starts FF D8 FF, BMP starts "BM".
PictureKind pictureKindOf(std::span<const uint8_t> bytes);

struct PictureFit {
    bool enabled = true;
    PictureSize box = defaultFitBox();
};

// Tiles smaller than this on a side are hard to tell apart; the card is still made.
inline constexpr int32_t kSmallTile = 24;

struct PreparedPicture {
    std::optional<std::string> refusal; // set: the picture cannot go on a card, and why
    std::vector<uint8_t> bytes;         // what goes on the card
    bool isBmp = false;
    PictureSize stored;  // as the file holds it
    PictureSize shown;   // as the player will show it
    int orientation = 1; // the EXIF orientation that was applied
    bool scaled = false;
    bool rewritten = false; // false: the file's own bytes, unchanged
    bool recoded = false;   // rewritten only because the card's system could not decode the file
    std::vector<std::string> warnings;

    // What was done, in a line: "scaled 4000 × 3000 to 1286 × 964, turned 90°, written as ...".
    std::string summary() const;
};

// file is the picture file's bytes; cols and rows the board, for the tile checks. A card for
// Windows is shown by Windows' own decoder, so a JPEG coded in a way it lacks is written anew.
PreparedPicture prepareCardPicture(std::vector<uint8_t> file, const PictureFit& fit, int cols, int rows,
                                   CardPlatform platform = CardPlatform::Linux);
