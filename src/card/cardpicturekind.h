// The kind of picture a card holds, as its trailer names it: none (a numbered board), a JPEG or a
// Windows bitmap. The player decides by this, never by a file name.
#pragma once

#include "cardtrailer.h"

enum class CardPictureKind { None, Jpeg, Bmp };

inline CardPictureKind PictureKindOf(const CardTrailer& trailer) {
    if (trailer.PictureSize == 0)
        return CardPictureKind::None;
    return trailer.PictureIsBmp != 0 ? CardPictureKind::Bmp : CardPictureKind::Jpeg;
}
