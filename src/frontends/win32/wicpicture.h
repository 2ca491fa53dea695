// The card's picture through the Windows Imaging Component: a JPEG or a BMP, chosen by the file's
// kind and never by its content, decoded into the game's 32-bit layout.
#pragma once

#include "game/gamefrontend.h"
#include "game/gamepicture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// nullopt when the file cannot be read, is not a picture of its kind, does not decode whole, or
// claims more pixels than the player holds. The COM library must be initialised on this thread.
std::optional<GamePicture> ReadWicPicture(const std::string& path, PictureFormat format);
std::optional<GamePicture> DecodeWicPicture(const std::vector<uint8_t>& bytes, PictureFormat format);
