// The name the player's messages give a board's picture.
#include "game/boardpicture.h"

#include "game/gametexts.h"

std::string BoardPicture::Name() const {
    return Numbered() ? GameText::NumberedBoardName : Path;
}
