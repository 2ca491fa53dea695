// The card writer's command line: what card to make, or which card to show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kDefaultBoardCols = 4;
inline constexpr int kDefaultBoardRows = 4;
inline constexpr int kDefaultBoardMode = 1;
inline constexpr uint32_t kDefaultBackColor = 0x00808080;

struct CardWriterOptions {
    // Texts already converted to the card's Windows-1252 bytes and checked against their slots.
    std::string sender;
    std::string recipient;
    std::string message;
    std::string picturePath; // empty: a card without a picture
    std::string tunePath;    // empty: a card without a tune
    std::string playerPath;  // empty: the executable part beside the writer, as sharedRuntime chooses
    std::string outputPath;
    std::string showPath; // set: print this card's fields instead of making one
    int cols = kDefaultBoardCols;
    int rows = kDefaultBoardRows;
    int mode = kDefaultBoardMode;
    uint32_t backColor = kDefaultBackColor;
    bool help = false;
    // false: a portable card, the launcher and the player's runtime (tilvaro-portable); true: the bare
    // player (tilvaro), for recipients who have its libraries installed.
    bool sharedRuntime = false;
};

struct ParsedArguments {
    std::optional<CardWriterOptions> options; // nullopt: error holds a one-line reason
    std::string error;
};

// args excludes the program name.
ParsedArguments parseCardWriterArguments(const std::vector<std::string>& args);

// "#RRGGBB" becomes the card's colour layout (red in the low byte); "0x..." is taken as the raw value.
std::optional<uint32_t> parseBackColor(std::string_view text);

// A backslash followed by n starts a new line; a doubled backslash stands for one backslash.
std::string expandLineBreaks(std::string_view text);

std::string cardWriterHelp();
