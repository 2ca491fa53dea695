// Windows-1252 to UTF-8 and back.
#include "card/codepage.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, EveryByteSurvivesARoundTrip) {
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(utf8ToWindows1252(windows1252ToUtf8(byte)), byte) << b;
    }
}

TEST(CodePage, MapsTheBytesThatDifferFromLatin1) {
    struct Case {
        unsigned char byte;
        const char* utf8;
    };
    const Case cases[] = {
        {'A', "A"},         {0x80, "\u20AC"},   {0x81, "\xC2\x81"}, {0x8D, "\xC2\x8D"}, {0x8F, "\xC2\x8F"},
        {0x90, "\xC2\x90"}, {0x9D, "\xC2\x9D"}, {0x8A, "\u0160"},   {0x99, "\u2122"},   {0x9F, "\u0178"},
        {0xA0, "\u00A0"},   {0xE9, "\u00E9"},   {0xFF, "\u00FF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windows1252ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8) << int{c.byte};
    EXPECT_EQ(utf8ToWindows1252("Zo\u00EB \u20AC5\n"), "Zo\xEB \x80"
                                                       "5\n");
}

TEST(CodePage, RefusesWhatTheCodePageLacksAndInvalidUtf8) {
    const char* const cases[] = {
        "\u03A9",           // Greek capital omega
        "\U0001F600",       // an emoji
        "\xC2\x80",         // U+0080: its byte 0x80 is the euro sign here
        "ok\xC3",           // cut short
        "\x80",             // a lone continuation byte
        "\xC0\xAF",         // overlong '/'
        "\xED\xA0\x80",     // a surrogate
        "\xF4\x90\x80\x80", // past U+10FFFF
        "\xFF",
    };
    for (const char* c : cases)
        EXPECT_FALSE(utf8ToWindows1252(c)) << c;
}

TEST(CodePage, FirstMissNamesTheCharacterAndWhereItStands) {
    struct Case {
        const char* text;
        std::optional<CodePageMiss> miss;
    };
    const Case cases[] = {
        {"plain \u20AC and \u00E9", std::nullopt},
        {"a\u03A9b", CodePageMiss{2, 0x03A9, false, 1, 2}},
        {"\u00E9\u00E9\U0001F600", CodePageMiss{3, 0x1F600, false, 4, 4}},
        {"ab\xC3", CodePageMiss{3, 0, true, 2, 1}},
    };
    for (const auto& c : cases) {
        const auto miss = firstCodePageMiss(c.text);
        ASSERT_EQ(miss.has_value(), c.miss.has_value()) << c.text;
        if (!miss)
            continue;
        EXPECT_EQ(miss->position, c.miss->position) << c.text;
        EXPECT_EQ(miss->character, c.miss->character) << c.text;
        EXPECT_EQ(miss->invalidUtf8, c.miss->invalidUtf8) << c.text;
        EXPECT_EQ(miss->byteOffset, c.miss->byteOffset) << c.text;
        EXPECT_EQ(miss->byteLength, c.miss->byteLength) << c.text;
    }
}

} // namespace
