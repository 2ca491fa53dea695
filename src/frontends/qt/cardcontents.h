// Everything the game window takes from its card before the board shows, read in one go so that it
// can be read on a thread of its own while the window is being built: decoding a large picture
// then overlaps the start of the window instead of following it.
#pragma once

#include "card/cardreader.h"
#include "card/cardtrailer.h"
#include "picture/picturedecoder.h"

#include <optional>
#include <string>

struct CardContents {
    // nullopt: the card cannot be read at all.
    std::optional<CardTrailer> trailer;
    // Read only when the trailer names them, and the tune only when the picture was read.
    PayloadRead picture;
    PayloadRead tune;
    // A JPEG picture decoded in the board's 32-bit layout. nullopt for a bitmap, for a card
    // without a picture, and for a picture that does not decode, which the window then reads
    // and refuses as any other.
    std::optional<DecodedPicture> decodedPicture;
};

// Reads the card at the end of the file at path. Uses no Qt, so it may run on any thread.
CardContents ReadCardContents(const std::string& path);
