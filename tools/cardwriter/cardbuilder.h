// Makes a card file: the player copied unchanged, then the tune, the picture and the card record.
#pragma once

#include "cardwriteroptions.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The player does its position arithmetic in signed 32 bits, so everything appended stays below 2^31.
inline constexpr uint64_t kCardPayloadLimit = uint64_t{1} << 31;

enum class PictureKind { Jpeg, Bmp, Unknown };

// Told by the first bytes: JPEG starts FF D8 FF, BMP starts "BM".
PictureKind pictureKindOf(std::span<const uint8_t> bytes);

// The executable part in the same folder as the running program: tilvaro-portable (launcher and
// runtime) for a portable card, the bare tilvaro player for a shared-runtime one.
std::string defaultPlayerPath(bool sharedRuntime);

// Writes the card to options.outputPath through a temporary file beside it, so a failure leaves
// no card at all. Returns a one-line reason on failure.
std::optional<std::string> buildCard(const CardWriterOptions& options);
