// What the board is made from: the card's picture, unpacked to a file and known by its kind, or the
// numbered squares of a card without a picture.
#pragma once

#include "card/cardpicturekind.h"

#include <string>

struct BoardPicture {
    CardPictureKind Kind = CardPictureKind::None; // None: the numbered squares
    std::string Path;                             // the unpacked file; empty for the numbered squares
    // Known not to open before any decoder sees it: the card held less than it declared, or the
    // header names no picture of its kind or one beyond the player's bounds.
    bool Damaged = false;

    bool Numbered() const { return Kind == CardPictureKind::None; }
    // How the messages name it.
    std::string Name() const;
    bool operator==(const BoardPicture&) const = default;
};
