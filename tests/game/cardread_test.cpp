// The player's read of a card, as every front end runs it: what is read in which order, where a
// failure stops the read, and which pictures a decoder may see.
#include "game/cardread.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A JPEG's markers as far as its frame header, claiming width x height.
Bytes JpegClaiming(uint32_t width, uint32_t height) {
    return {0xFF,
            0xD8,
            0xFF,
            0xC0,
            0x00,
            0x0B,
            8,
            static_cast<uint8_t>(height >> 8),
            static_cast<uint8_t>(height),
            static_cast<uint8_t>(width >> 8),
            static_cast<uint8_t>(width),
            1,
            1,
            0x11,
            0,
            0xFF,
            0xD9};
}

// A bitmap's headers, claiming width x height, with no pixels after them.
Bytes BmpClaiming(uint32_t width, uint32_t height) {
    Bytes b(54, 0);
    const auto put = [&b](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(10, 54);
    put(14, 40);
    put(18, width);
    put(22, height);
    return b;
}

PayloadRead Whole(Bytes bytes) {
    return PayloadRead{false, false, false, std::move(bytes)};
}
PayloadRead CutShort(Bytes bytes) {
    return PayloadRead{false, false, true, std::move(bytes)};
}
const PayloadRead ioError{true, false, false, {}};
const PayloadRead beyondBound{false, true, false, {}};

// A source that answers each read from the table and writes down what was asked.
class TableSource : public CardSource {
public:
    std::optional<CardTrailer> Trailer;
    PayloadRead Picture;
    PayloadRead Tune;
    std::vector<std::string> Asked;

    std::optional<CardTrailer> readTrailer() override {
        Asked.push_back("trailer");
        return Trailer;
    }
    PayloadRead readPicture(const CardTrailer&) override {
        Asked.push_back("picture");
        return Picture;
    }
    PayloadRead readTune(const CardTrailer&) override {
        Asked.push_back("tune");
        return Tune;
    }
};

CardTrailer TrailerOf(uint32_t pictureSize, uint32_t musicSize, bool bmp = false) {
    CardTrailer t;
    t.PictureSize = pictureSize;
    t.MusicSize = musicSize;
    t.PictureIsBmp = bmp ? 1 : 0;
    return t;
}

TEST(CardRead, TheCardIsReadInOneOrderAndStopsWhereThePlayerStops) {
    const Bytes picture = JpegClaiming(300, 200);
    const Bytes tune = {'M', 'T', 'h', 'd'};
    struct Case {
        const char* name;
        std::optional<CardTrailer> trailer;
        PayloadRead picture, tune;
        std::vector<std::string> asked;
        bool decodable;
        std::vector<std::string> decoded; // the kinds the decoder was given
    };
    const Case cases[] = {
        {"no trailer", std::nullopt, Whole(picture), Whole(tune), {"trailer"}, false, {}},
        {"a JPEG and a tune",
         TrailerOf(17, 4),
         Whole(picture),
         Whole(tune),
         {"trailer", "picture", "tune"},
         true,
         {"jpeg"}},
        {"a BMP, no tune",
         TrailerOf(54, 0, true),
         Whole(BmpClaiming(40, 30)),
         Whole(tune),
         {"trailer", "picture"},
         true,
         {"bmp"}},
        {"a JPEG where the trailer names a BMP",
         TrailerOf(17, 0, true),
         Whole(picture),
         Whole(tune),
         {"trailer", "picture"},
         false,
         {}},
        {"numbers and a tune", TrailerOf(0, 4), Whole(picture), Whole(tune), {"trailer", "tune"}, false, {}},
        // A failed picture ends the read: the game stops at it, so the tune is never wanted.
        {"a picture the file cannot give",
         TrailerOf(17, 4),
         ioError,
         Whole(tune),
         {"trailer", "picture"},
         false,
         {}},
        {"a picture beyond its bound",
         TrailerOf(17, 4),
         beyondBound,
         Whole(tune),
         {"trailer", "picture"},
         false,
         {}},
        // Cut short by the start of the file: read on, but the picture goes to no decoder.
        {"a picture cut short",
         TrailerOf(17, 4),
         CutShort(picture),
         CutShort({}),
         {"trailer", "picture", "tune"},
         false,
         {}},
        {"a header beyond the bounds",
         TrailerOf(17, 4),
         Whole(JpegClaiming(65500, 65500)),
         Whole(tune),
         {"trailer", "picture", "tune"},
         false,
         {}},
        {"a header of another kind",
         TrailerOf(17, 4),
         Whole(Bytes(17, 0x42)),
         Whole(tune),
         {"trailer", "picture", "tune"},
         false,
         {}},
        {"a tune the file cannot give",
         TrailerOf(17, 4),
         Whole(picture),
         ioError,
         {"trailer", "picture", "tune"},
         true,
         {"jpeg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableSource source;
        source.Trailer = c.trailer;
        source.Picture = c.picture;
        source.Tune = c.tune;
        std::vector<std::string> decoded;
        const CardAhead ahead = ReadCardFrom(source, [&](CardPictureKind kind, const Bytes& bytes) {
            decoded.push_back(kind == CardPictureKind::Jpeg ? "jpeg" : "bmp");
            EXPECT_EQ(bytes, c.picture.bytes);
            return std::optional<GamePicture>(GamePicture{1, 1, {1, 2, 3, 4}});
        });
        EXPECT_EQ(source.Asked, c.asked);
        EXPECT_EQ(ahead.card.trailer.has_value(), c.trailer.has_value());
        EXPECT_EQ(ahead.card.pictureDecodable, c.decodable);
        EXPECT_EQ(decoded, c.decoded);
        EXPECT_EQ(ahead.picture.has_value(), !c.decoded.empty());
        // What was read is handed on as it came.
        const bool pictureAsked = c.asked.size() > 1 && c.asked[1] == "picture";
        EXPECT_EQ(ahead.card.picture.bytes, pictureAsked ? c.picture.bytes : Bytes{});
        EXPECT_EQ(ahead.card.picture.cutShort, pictureAsked && c.picture.cutShort);
        EXPECT_EQ(ahead.card.tune.bytes, c.asked.back() == "tune" ? c.tune.bytes : Bytes{});
    }
}

TEST(CardRead, WithoutADecoderNothingIsDecodedAndAMissingFileIsNoCard) {
    TableSource source;
    source.Trailer = TrailerOf(17, 0);
    source.Picture = Whole(JpegClaiming(300, 200));
    const CardAhead ahead = ReadCardFrom(source);
    EXPECT_TRUE(ahead.card.pictureDecodable);
    EXPECT_FALSE(ahead.picture.has_value());
    EXPECT_EQ(ahead.card.pictureKind(), CardPictureKind::Jpeg);

    EXPECT_FALSE(ReadCardFile("/nonexistent/tilvaro-card").card.trailer.has_value());
}

} // namespace
