// The game's 32-bit pictures seen by Qt, and Qt's images handed to the game, without a copy where
// the layouts allow.
#pragma once

#include "game/gamepicture.h"
#include "picture/picturedecoder.h"

#include <QImage>
#include <optional>

// A read-only image over the picture's pixels; valid while the picture lives and keeps its size.
QImage ImageView(const GamePicture& picture);

// The picture's pixels as a game picture; the pixels are moved, not copied.
std::optional<GamePicture> GamePictureOf(std::optional<DecodedPicture> decoded);

// A copy of image's pixels in the game's layout; nullopt for a null image.
std::optional<GamePicture> GamePictureOf(const QImage& image);
