// What a card is made of, and what making it did: the values the writer and a maker window share.
#pragma once

#include "cardmaking/cardpicture.h"
#include "cardmaking/cardplatform.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kDefaultBoardCols = 4;
inline constexpr int kDefaultBoardRows = 4;
inline constexpr int kDefaultBoardMode = 1;
inline constexpr uint32_t kDefaultBackColor = 0x00808080;

// The player does its position arithmetic in signed 32 bits, so everything appended stays below 2^31.
inline constexpr uint64_t kCardPayloadLimit = uint64_t{1} << 31;

struct CardRequest {
    // Texts as the card's Windows-1252 bytes, already checked against their slots.
    std::string sender;
    std::string recipient;
    std::string message;
    std::string picturePath; // empty: a card without a picture
    std::string tunePath;    // empty: a card without a tune
    std::string playerPath;  // empty: the executable part defaultPlayerPath finds
    // false: a portable card, the launcher and the player's runtime (tilvaro-portable), which opens
    // on any desktop; true: the bare player (tilvaro), for computers with its libraries installed.
    bool sharedRuntime = false;
    // The system the card opens on; a Windows card is the Windows player, which needs no runtime.
    CardPlatform platform = CardPlatform::Linux;
    // true: the card goes inside a zip archive, which keeps its permission to run on the way.
    bool zipped = false;
    std::string outputPath;
    int cols = kDefaultBoardCols;
    int rows = kDefaultBoardRows;
    int mode = kDefaultBoardMode;
    uint32_t backColor = kDefaultBackColor;
    PictureFit fit;
};

struct CardOutcome {
    std::optional<std::string> refusal; // set: no card was written, and why
    std::vector<std::string> done;      // what was done, a line each
    std::vector<std::string> warnings;  // the card was written, but look at these
    std::string forTheRecipient;        // how the recipient opens it, in plain words
};
