// The game's 32-bit pictures seen by Qt, and Qt's images handed to the game, without a copy where
// the layouts allow.
#pragma once

#include "card/cardpicturekind.h"
#include "game/gamepicture.h"
#include "picture/picturedecoder.h"

#include <QImage>
#include <cstdint>
#include <optional>
#include <vector>

// A read-only image over the picture's pixels; valid while the picture lives and keeps its size.
QImage ImageView(const GamePicture& picture);

// The picture's pixels as a game picture; the pixels are moved, not copied.
std::optional<GamePicture> GamePictureOf(std::optional<DecodedPicture> decoded);

// A copy of image's pixels in the game's layout; nullopt for a null image.
std::optional<GamePicture> GamePictureOf(const QImage& image);

// The card's picture decoded ahead of the window (game/cardread.h): a JPEG through libjpeg straight
// into the game's layout. A bitmap is left to the window, which reads it through Qt.
std::optional<GamePicture> DecodeCardPicture(CardPictureKind kind, const std::vector<uint8_t>& bytes);
