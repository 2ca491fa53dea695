// The card as the player reads it, in one order and by one rule on every front end: the trailer,
// then the picture, then the tune. An unreadable trailer ends the read. A picture that cannot be read
// or is declared beyond its bound with the bytes in the file ends it too, before the tune: the game
// then stops at that picture. A picture cut short by the start of the file is no failure of the
// read: its bytes are kept, and it is damaged like any picture no decoder reads. Only a whole
// picture whose header names a picture of its kind within the bounds goes to a decoder.
#pragma once

#include "card/cardpicturekind.h"
#include "card/cardsource.h"
#include "card/cardtrailer.h"
#include "game/gamepicture.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct CardRead {
    // nullopt: the card cannot be read at all.
    std::optional<CardTrailer> trailer;
    // Read only when the trailer names them, and the tune only when the picture did not fail.
    PayloadRead picture;
    PayloadRead tune;
    // The picture is whole and its header names a picture of its kind within the player's bounds:
    // a decoder may see it. Otherwise the game reports it without asking one.
    bool pictureDecodable = false;

    CardPictureKind pictureKind() const { return trailer ? PictureKindOf(*trailer) : CardPictureKind::None; }
};

// A front end's decoder, run on the read-ahead's thread; nullopt for a picture it does not decode
// there, which the game then reads through the front end as any other.
using PictureDecoder =
    std::function<std::optional<GamePicture>(CardPictureKind, const std::vector<uint8_t>&)>;

// The card and its picture decoded ahead, as a front end reads them while its window is built.
struct CardAhead {
    CardRead card;
    std::optional<GamePicture> picture;
};

CardAhead ReadCardFrom(CardSource& source, const PictureDecoder& decode = {});
// The card at the end of the file at path (UTF-8). Uses no toolkit, so it may run on any thread.
CardAhead ReadCardFile(const std::string& path, const PictureDecoder& decode = {});
