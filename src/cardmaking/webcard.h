// A card as a web page: the browser player (tilvaro-web.html) carries its card as base64 in one
// element of the page, and the card is the same bytes a program card ends with: the player's
// mark, then the tune, the picture and the 532-byte record. The card reader reads them as it
// reads any card, from the end.
#pragma once

#include "card/base64.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The element that holds the card, as the player page writes it.
inline constexpr std::string_view kWebCardOpening =
    "<script id=\"tilvaro-card\" type=\"application/x-tilvaro-card\">";
inline constexpr std::string_view kWebCardClosing = "</script>";
// The tune as the page plays it, Opus in WebM in base64, after the card element; a page without one
// plays no tune.
inline constexpr std::string_view kWebTuneOpening = "<script id=\"tilvaro-tune\" type=\"audio/webm\">";

// No player page is near this size; a larger file is no player.
inline constexpr uint64_t kMaxWebPlayer = 64u << 20;

struct WebPage {
    std::optional<std::string> refusal; // set: not a Tilvaro player page, and why
    std::size_t cardStart = 0;          // where the card's base64 begins in the page
    std::size_t cardEnd = 0;            // and where it ends
    std::vector<uint8_t> card;          // the card's bytes (a bare player: the mark alone)
    std::size_t tuneStart = 0;          // where the tune's base64 begins, after the card; 0: no tune
    std::size_t tuneEnd = 0;            // element
};

// Finds the card in a page; a page without the element, or whose card does not start with the
// player's mark, is refused.
WebPage readWebPage(std::string_view page);
