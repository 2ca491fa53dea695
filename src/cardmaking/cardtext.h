// The card's three texts: each has a slot of fixed size in the card's record, in Windows-1252.
#pragma once

#include "card/codepage.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Slot sizes in bytes, the NUL that ends the text included.
inline constexpr std::size_t kSenderSlot = 128;
inline constexpr std::size_t kRecipientSlot = 128;
inline constexpr std::size_t kMessageSlot = 256;

struct CardTextCheck {
    std::optional<std::string> bytes; // the text as the card stores it; nullopt: problem says why
    std::string problem;
    std::optional<CodePageMiss> miss; // set when a character is the reason
    // Bytes the slot still has room for after the text and its NUL; negative when it is too long.
    // One character is one byte in the code page, an "&" two.
    std::ptrdiff_t bytesLeft = 0;
};

// Checks a UTF-8 text against its slot; name starts the problem's sentence ("--from", "The message").
// The stored text has every "&" doubled (see escapeAccessKeys), and the doubling counts in the slot.
CardTextCheck checkCardText(std::string_view name, std::string_view utf8, std::size_t slot);

// The player shows a card's texts in labels that read a single "&" as the mark of an access key:
// it hides itself and underlines the next letter. Every "&" doubled, the card shows the text as typed.
std::string escapeAccessKeys(std::string_view text);
