// Checking a card's text against the code page and its slot, in words a person can act on.
#include "cardmaking/cardtext.h"

#include <algorithm>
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

std::ptrdiff_t ampersands(std::string_view text) {
    return std::count(text.begin(), text.end(), '&');
}

} // namespace

std::string escapeAccessKeys(std::string_view text) {
    std::string out;
    out.reserve(text.size() + static_cast<std::size_t>(ampersands(text)));
    for (const char c : text) {
        out += c;
        if (c == '&')
            out += '&';
    }
    return out;
}

CardTextCheck checkCardText(std::string_view name, std::string_view utf8, std::size_t slot) {
    CardTextCheck check;
    check.bytesLeft = static_cast<std::ptrdiff_t>(slot) - 1 - characterCount(utf8) - ampersands(utf8);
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
                            ")" + where + "; a card can hold only Western European letters";
        }
        return check;
    }
    std::string stored = escapeAccessKeys(*utf8ToWindows1252(utf8));
    check.bytesLeft = static_cast<std::ptrdiff_t>(slot) - 1 - static_cast<std::ptrdiff_t>(stored.size());
    if (stored.find('\0') != std::string::npos) {
        check.problem = std::string(name) + " must not hold a NUL character";
        return check;
    }
    if (stored.size() >= slot) {
        check.problem = std::string(name) + " is " + std::to_string(stored.size()) + " characters long" +
                        (ampersands(utf8) > 0 ? " with each & counted twice" : "") + "; at most " +
                        std::to_string(slot - 1) + " fit";
        return check;
    }
    check.bytes = std::move(stored);
    return check;
}
