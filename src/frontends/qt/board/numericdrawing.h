// Drawing the numbered squares of a card without a picture: the game window draws its board from
// them, and the card maker its preview, with this one routine.
#pragma once

#include "game/numericpicture.h"

#include <QImage>

// Paints numbers into image (Format_RGB32, at least numbers' width and height): each square in its
// colour, its number centred in it in the given font.
void PaintNumericPicture(QImage& image, const NumericPicture& numbers);
