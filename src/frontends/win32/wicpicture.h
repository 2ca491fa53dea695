// The card's picture as the Windows player reads it: a JPEG through libjpeg-turbo with the decoder
// every player uses (picture/picturedecoder.h), a BMP through the Windows Imaging Component, chosen
// by the kind the card names and never by the file's content. Either goes to its decoder only after
// the player's own header check (card/pictureheader.h), into the game's 32-bit layout.
#pragma once

#include "card/cardpicturekind.h"
#include "game/gamepicture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// nullopt when the file cannot be read, is not a picture of its kind, does not decode whole, or
// claims more pixels than the player holds. Safe on any thread: a bitmap's decode joins the COM
// library on its own terms.
std::optional<GamePicture> ReadWicPicture(const std::string& path, CardPictureKind kind);
std::optional<GamePicture> DecodeWindowsPicture(CardPictureKind kind, const std::vector<uint8_t>& bytes);
