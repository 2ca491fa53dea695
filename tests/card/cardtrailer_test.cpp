// The card record's byte layout: every field at its offset, width and signedness.
#include "card/cardtrailer.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::array<uint8_t, kCardTrailerSize>;

CardTrailer fullTrailer() {
    CardTrailer t;
    t.Sender = std::string(127, 'S');
    t.Recipient = std::string(127, '\xE9');
    t.Message = std::string(254, 'm') + "\n";
    t.PictureSize = 0x04030201;
    t.MusicSize = 0xFFFFFFFE;
    t.PictureIsBmp = 0xFF;
    t.BoardMode = -128;
    t.BoardCols = 127;
    t.BoardRows = -1;
    t.Reserved = {0x11, 0x22, 0x33, 0xFF};
    t.BackColor = 0x80000012;
    return t;
}

TEST(CardTrailer, EncodesEveryFieldAtItsOffsetAndDecodesItBack) {
    const CardTrailer t = fullTrailer();
    const auto bytes = encodeTrailer(t);
    ASSERT_TRUE(bytes);
    const Bytes& b = *bytes;
    EXPECT_EQ(b[0], 'S');
    EXPECT_EQ(b[126], 'S');
    EXPECT_EQ(b[127], 0);
    EXPECT_EQ(b[128], 0xE9);
    EXPECT_EQ(b[255], 0);
    EXPECT_EQ(b[509], 'm');
    EXPECT_EQ(b[510], '\n');
    EXPECT_EQ(b[511], 0);
    const Bytes::value_type tail[] = {0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x80,
                                      0x7F, 0xFF, 0x11, 0x22, 0x33, 0xFF, 0x12, 0x00, 0x00, 0x80};
    EXPECT_TRUE(std::equal(std::begin(tail), std::end(tail), b.begin() + 512));
    EXPECT_EQ(decodeTrailer(b), t);
}

TEST(CardTrailer, ReadsSignedBytesAsNegative) {
    struct Case {
        uint8_t byte;
        int8_t value;
    };
    const Case cases[] = {{0, 0}, {3, 3}, {20, 20}, {127, 127}, {128, -128}, {200, -56}, {255, -1}};
    for (const auto& c : cases) {
        Bytes b{};
        b[521] = b[522] = b[523] = c.byte;
        const CardTrailer t = decodeTrailer(b);
        EXPECT_EQ(t.BoardMode, c.value) << int{c.byte};
        EXPECT_EQ(t.BoardCols, c.value) << int{c.byte};
        EXPECT_EQ(t.BoardRows, c.value) << int{c.byte};
    }
}

TEST(CardTrailer, TextEndsAtItsNulOrAtTheEndOfItsSlot) {
    Bytes b{};
    // Sender fills its whole slot: it is cut there, not run on into Recipient.
    std::fill_n(b.begin(), 128, 'A');
    const std::string recipient = std::string("Bob") + '\0' + "hidden";
    std::copy(recipient.begin(), recipient.end(), b.begin() + 128);
    std::fill_n(b.begin() + 256, 256, 'M');
    b[512] = 'x'; // a size byte right behind a message without its NUL
    const CardTrailer t = decodeTrailer(b);
    EXPECT_EQ(t.Sender, std::string(128, 'A'));
    EXPECT_EQ(t.Recipient, "Bob");
    EXPECT_EQ(t.Message, std::string(256, 'M'));
}

TEST(CardTrailer, EncodeRefusesTextsThatCannotBeStored) {
    struct Case {
        const char* name;
        std::string CardTrailer::*field;
        std::string text;
        bool fits;
    };
    const Case cases[] = {
        {"sender 127", &CardTrailer::Sender, std::string(127, 'a'), true},
        {"sender 128", &CardTrailer::Sender, std::string(128, 'a'), false},
        {"recipient 128", &CardTrailer::Recipient, std::string(128, 'a'), false},
        {"message 255", &CardTrailer::Message, std::string(255, 'a'), true},
        {"message 256", &CardTrailer::Message, std::string(256, 'a'), false},
        {"inner NUL", &CardTrailer::Message, std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        CardTrailer t;
        t.*c.field = c.text;
        EXPECT_EQ(encodeTrailer(t).has_value(), c.fits) << c.name;
    }
}

} // namespace
