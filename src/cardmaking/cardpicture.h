// Preparing a photo for a card: checked with the player's own decoders (or converted from a kind
// the player does not read), turned upright by its orientation, fitted to a screen and to the game
// window, and written back only when something changed.
#pragma once

#include "cardmaking/cardplatform.h"
#include "cardmaking/picturekind.h"
#include "cardmaking/screenfit.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Tiles smaller than this on a side are hard to tell apart; the card is still made.
inline constexpr int32_t kSmallTile = 24;

struct PreparedPicture {
    std::optional<std::string> refusal; // set: the picture cannot go on a card, and why
    std::vector<uint8_t> bytes;         // what goes on the card
    PictureKind kind = PictureKind::Unknown; // the file's own kind
    bool isBmp = false;
    PictureSize stored;  // as the file holds it
    PictureSize shown;   // as the player will show it
    int orientation = 1; // the EXIF orientation that was applied
    bool scaled = false;
    bool enlarged = false;    // scaled up, so the game window shows whole
    bool converted = false;   // a kind the player does not read, written as a JPEG
    bool transparent = false; // some of it was transparent and is laid on the background colour
    int frames = 1;           // an animation's frames, of which the card shows the first
    bool rewritten = false;   // false: the file's own bytes, unchanged
    bool recoded = false;     // rewritten only because the browser could not decode the file
    std::vector<std::string> warnings;

    // What was done, in a line: "scaled 4000 × 3000 to 1284 × 964, turned 90°, written as ...".
    std::string summary() const;
};

// file is the picture file's bytes; cols and rows the board, for the size and the tile checks;
// backColor the card's background colour (in the card's layout), which transparent parts are laid
// on. Every player decodes a JPEG with the same decoder, so a card for Linux or Windows takes the
// same bytes; a web card is shown by the browser's decoder, so a JPEG coded in a way it lacks is
// written anew.
PreparedPicture prepareCardPicture(std::vector<uint8_t> file, const PictureFit& fit, int cols, int rows,
                                   CardPlatform platform = CardPlatform::Linux,
                                   uint32_t backColor = 0x00808080);
