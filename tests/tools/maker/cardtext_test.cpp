// Checking a card's text: what fits, what is left, and which character the code page cannot hold.
#include "cardmaking/cardtext.h"

#include <gtest/gtest.h>

TEST(CardText, FitsCountsAndNamesTheFirstMiss) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t slot;
        bool fits;
        // Room left in stored bytes, negative once the text is too long. It covers the whole text
        // even when a character is refused: "abΩd" counts as four, 127 - 4 = 123. An & costs two,
        // so the 13 characters of "dash & quotes" leave 127 - 14 = 113.
        std::ptrdiff_t left;
        // Counted from 1 in characters, not bytes, so 0 is free to mean none. In "&Ω" the miss is
        // at 2, although the & before it takes two bytes.
        std::size_t missAt; // 0: no character is the reason
        const char* problem;
    };
    const Case cases[] = {
        {"empty", "", kSenderSlot, true, 127, 0, ""},
        {"Windows-1252 letters take one byte each", "Zoë €", kSenderSlot, true, 122, 0, ""},
        {"a full slot", std::string(255, 'a'), kMessageSlot, true, 0, 0, ""},
        {"one too many", std::string(128, 'a'), kRecipientSlot, false, -1, 0,
         "X is 128 characters long; at most 127 fit"},
        {"a Greek letter", "abΩd", kSenderSlot, false, 123, 3,
         "X holds 'Ω' (U+03A9) at character 3; a card can hold only Western European letters"},
        {"a character outside the basic plane", "hi 🎂", kMessageSlot, false, 251, 4,
         "X holds '🎂' (U+1F382) at character 4; a card can hold only Western European letters"},
        {"a NUL", std::string("a\0b", 3), kSenderSlot, false, 124, 0, "X must not hold a NUL character"},
        {"an & takes two bytes", "dash & quotes", kSenderSlot, true, 113, 0, ""},
        {"an & that overfills the slot", std::string(126, 'a') + "&", kSenderSlot, false, -1, 0,
         "X is 128 characters long with each & counted twice; at most 127 fit"},
        {"an & before a miss", "&Ω", kSenderSlot, false, 124, 2,
         "X holds 'Ω' (U+03A9) at character 2; a card can hold only Western European letters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CardTextCheck check = checkCardText("X", c.text, c.slot);
        EXPECT_EQ(check.bytes.has_value(), c.fits);
        EXPECT_EQ(check.bytesLeft, c.left);
        // Text that is too long or holds a NUL is refused through the problem alone, with no miss
        // set.
        EXPECT_EQ(check.miss ? check.miss->position : 0u, c.missAt);
        EXPECT_EQ(check.problem, c.problem);
    }
}

TEST(CardText, EveryAmpersandIsStoredDoubledSoTheCardShowsItAsTyped) {
    EXPECT_EQ(checkCardText("X", "dash & quotes", kMessageSlot).bytes, "dash && quotes");
    // An & already typed twice is not taken as escaped: each of the two is doubled again. The ë,
    // two bytes in UTF-8, is stored as the single byte EB.
    EXPECT_EQ(checkCardText("X", "&&Zoë&", kMessageSlot).bytes, "&&&&Zo\xEB&&");
    EXPECT_EQ(escapeAccessKeys("R&D"), "R&&D");
}
