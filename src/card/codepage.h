// The card's texts are Windows-1252; the rest of the program speaks UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Every byte maps to a character; the five bytes Windows-1252 leaves unassigned map to the
// C1 control characters of the same value, as Windows itself does.
std::string windows1252ToUtf8(std::string_view bytes);

// nullopt when the text holds a character Windows-1252 lacks or is not valid UTF-8.
std::optional<std::string> utf8ToWindows1252(std::string_view text);

// Where a text stops fitting the code page: the 1-based character position and the character,
// or invalid UTF-8 at that position.
struct CodePageMiss {
    std::size_t position = 0;
    char32_t character = 0;
    bool invalidUtf8 = false;
    std::size_t byteOffset = 0; // where the character's UTF-8 bytes start in the text
    std::size_t byteLength = 0;
};

// The first character of text that Windows-1252 cannot store; nullopt when the whole text fits.
std::optional<CodePageMiss> firstCodePageMiss(std::string_view text);
