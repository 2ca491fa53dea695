// The card writer's command line: what card to make, or which card to show.
#pragma once

#include "cardmaking/cardrequest.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CardWriterOptions {
    CardRequest card;
    std::string showPath; // set: print this card's fields instead of making one
    bool help = false;
    bool version = false;
};

struct ParsedArguments {
    std::optional<CardWriterOptions> options; // nullopt: error holds a one-line reason
    std::string error;
};

// args excludes the program name.
ParsedArguments parseCardWriterArguments(const std::vector<std::string>& args);

// "#RRGGBB" becomes the card's colour layout (red in the low byte); "0x..." is taken as the raw value.
std::optional<uint32_t> parseBackColor(std::string_view text);

// "WIDTHxHEIGHT", each 1 to 16384.
std::optional<PictureSize> parseFitBox(std::string_view text);

// A backslash followed by n starts a new line; a doubled backslash stands for one backslash.
std::string expandLineBreaks(std::string_view text);

std::string cardWriterHelp();
