// Finding, reading and encoding the card in a player page.
#include "cardmaking/webcard.h"

#include "card/playermark.h"

#include <cstring>

WebPage readWebPage(std::string_view page) {
    WebPage p;
    const std::size_t opening = page.find(kWebCardOpening);
    if (opening == std::string_view::npos) {
        p.refusal = "it holds no card element";
        return p;
    }
    p.cardStart = opening + kWebCardOpening.size();
    p.cardEnd = page.find(kWebCardClosing, p.cardStart);
    if (p.cardEnd == std::string_view::npos) {
        p.refusal = "its card element is not closed";
        return p;
    }
    std::optional<std::vector<uint8_t>> card =
        base64Decode(page.substr(p.cardStart, p.cardEnd - p.cardStart));
    const PlayerNote mark;
    if (!card || card->size() < sizeof mark || std::memcmp(card->data(), &mark, sizeof mark) != 0) {
        p.refusal = "its card does not start with the player's mark";
        return p;
    }
    p.card = std::move(*card);
    if (const std::size_t tune = page.find(kWebTuneOpening, p.cardEnd); tune != std::string_view::npos) {
        const std::size_t start = tune + kWebTuneOpening.size();
        const std::size_t end = page.find(kWebCardClosing, start);
        if (end != std::string_view::npos) {
            p.tuneStart = start;
            p.tuneEnd = end;
        }
    }
    return p;
}
