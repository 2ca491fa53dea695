// Checking a card's text against the code page and its slot, in words a person can act on.
#include "cardmaking/cardtext.h"

#include <cstdio>

namespace {

std::string codePointName(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

// Characters, counting every byte that does not continue a UTF-8 sequence.
std::ptrdiff_t characterCount(std::string_view utf8) {
    std::ptrdiff_t count = 0;
    for (const char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

} // namespace

CardTextCheck checkCardText(std::string_view name, std::string_view utf8, std::size_t slot) {
    CardTextCheck check;
    check.bytesLeft = static_cast<std::ptrdiff_t>(slot) - 1 - characterCount(utf8);
    if (const auto miss = firstCodePageMiss(utf8)) {
        check.miss = miss;
        const std::string where = " at character " + std::to_string(miss->position);
        if (miss->invalidUtf8) {
            check.problem = std::string(name) + " is not valid UTF-8" + where;
        } else {
            std::string character;
            // The character itself, as the person typed it, unless it is a control character.
            if (miss->character >= 0xA0)
                character = "'" + std::string(utf8.substr(miss->byteOffset, miss->byteLength)) + "' ";
            check.problem = std::string(name) + " holds " + character + "(" + codePointName(miss->character) +
                            ")" + where + ", which the card's Windows-1252 code page cannot store";
        }
        return check;
    }
    auto converted = utf8ToWindows1252(utf8);
    check.bytesLeft = static_cast<std::ptrdiff_t>(slot) - 1 - static_cast<std::ptrdiff_t>(converted->size());
    if (converted->find('\0') != std::string::npos) {
        check.problem = std::string(name) + " must not hold a NUL character";
        return check;
    }
    if (converted->size() >= slot) {
        check.problem = std::string(name) + " is " + std::to_string(converted->size()) +
                        " characters long; at most " + std::to_string(slot - 1) + " fit";
        return check;
    }
    check.bytes = std::move(converted);
    return check;
}
