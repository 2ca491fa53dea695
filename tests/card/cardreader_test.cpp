// Reading a card back from the end of a real file: the trailer, the picture and the tune.
#include "card/cardreader.h"
#include "card/payloadlimits.h"
#include "scratchdir.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

std::vector<uint8_t> trailerBytes(const CardTrailer& t) {
    const auto bytes = encodeTrailer(t);
    return bytes ? std::vector<uint8_t>(bytes->begin(), bytes->end()) : std::vector<uint8_t>{};
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& bytes, std::size_t offset, std::size_t length) {
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

class CardReaderTest : public testing::Test {
protected:
    ScratchDir dir;
    CardReader reader;
};

TEST_F(CardReaderTest, ReadsTrailerPictureAndTuneOfARealCard) {
    CardTrailer t;
    t.Sender = "Ann";
    t.Recipient = std::string(127, 'r');
    t.Message = "Line one\r\nLine two";
    t.PictureIsBmp = 1;
    t.BoardMode = 3;
    t.BoardCols = 20;
    t.BoardRows = 3;
    t.Reserved = {9, 8, 7, 6};
    t.BackColor = 0x00FF0000;
    const auto player = patternBytes(3000, 1);
    const auto tune = patternBytes(700, 2);
    const auto picture = patternBytes(1200, 3);
    t.MusicSize = static_cast<uint32_t>(tune.size());
    t.PictureSize = static_cast<uint32_t>(picture.size());
    const std::string path = dir.write("card", concat({player, tune, picture, trailerBytes(t)}));

    ASSERT_TRUE(reader.open(path));
    EXPECT_EQ(reader.fileSize(), 3000u + 700 + 1200 + 532);
    const auto read = reader.readTrailer();
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, t);
    const PayloadRead pictureRead = reader.readPicture(*read);
    EXPECT_FALSE(pictureRead.ioError);
    EXPECT_EQ(pictureRead.bytes, picture);
    const PayloadRead tuneRead = reader.readTune(*read);
    EXPECT_FALSE(tuneRead.ioError);
    EXPECT_EQ(tuneRead.bytes, tune);
}

// The file before the trailer is 1000 numbered bytes; each case names the slice it expects.
TEST_F(CardReaderTest, PayloadsAreClippedToTheBytesTheFileHolds) {
    struct Slice {
        std::size_t offset, length;
    };
    struct Case {
        const char* name;
        uint32_t pictureSize, musicSize;
        Slice picture, tune;
    };
    const Case cases[] = {
        {"both sizes 0", 0, 0, {0, 0}, {0, 0}},
        {"tune only", 0, 100, {0, 0}, {900, 100}},
        {"picture only", 100, 0, {900, 100}, {0, 0}},
        {"both", 100, 300, {900, 100}, {600, 300}},
        {"tune up to the first byte", 100, 900, {900, 100}, {0, 900}},
        {"tune reaches past the start", 100, 901, {900, 100}, {0, 900}},
        {"picture reaches past the start", 1001, 10, {0, 1000}, {0, 0}},
    };
    const auto body = patternBytes(1000, 5);
    for (const auto& c : cases) {
        CardTrailer t;
        t.PictureSize = c.pictureSize;
        t.MusicSize = c.musicSize;
        ASSERT_TRUE(reader.open(dir.write("card", concat({body, trailerBytes(t)}))));
        const auto read = reader.readTrailer();
        ASSERT_TRUE(read) << c.name;
        const PayloadRead picture = reader.readPicture(*read);
        const PayloadRead tune = reader.readTune(*read);
        EXPECT_FALSE(picture.ioError || tune.ioError) << c.name;
        EXPECT_EQ(picture.bytes, slice(body, c.picture.offset, c.picture.length)) << c.name;
        EXPECT_EQ(tune.bytes, slice(body, c.tune.offset, c.tune.length)) << c.name;
    }
}

TEST_F(CardReaderTest, FileShorterThanATrailerReadsAsZeroBeforeItsStart) {
    CardTrailer t;
    t.Sender = "lost";
    t.PictureSize = 77;
    t.MusicSize = 5;
    t.BoardCols = 5;
    t.BackColor = 0x00123456;
    const auto full = trailerBytes(t);
    // Only the last 20 bytes (from PictureSize on) are in the file.
    ASSERT_TRUE(reader.open(dir.write("short", slice(full, 512, 20))));
    const auto read = reader.readTrailer();
    ASSERT_TRUE(read);
    CardTrailer expected = t;
    expected.Sender.clear();
    EXPECT_EQ(*read, expected);
    EXPECT_TRUE(reader.readPicture(*read).bytes.empty());
    EXPECT_TRUE(reader.readTune(*read).bytes.empty());

    ASSERT_TRUE(reader.open(dir.write("empty", {})));
    EXPECT_EQ(reader.readTrailer(), CardTrailer{});
}

// A trailer may claim gigabytes that a sparse file holds for nothing; such a payload is refused
// before anything is read, whatever the file really holds. Up to the bound it is read as ever.
TEST_F(CardReaderTest, PayloadsDeclaredBeyondTheirBoundAreRefusedUnread) {
    const std::vector<uint8_t> payload(4096, 0x5A);
    struct Case {
        uint32_t pictureSize;
        uint32_t musicSize;
        bool pictureRefused;
        bool tuneRefused;
    };
    for (const Case c : {Case{kMaxPicturePayload, kMaxTunePayload, false, false},
                         Case{kMaxPicturePayload + 1, 16, true, false}, Case{16, kMaxTunePayload + 1, false, true},
                         Case{0xFFFFFFFFu, 0xFFFFFFFFu, true, true}}) {
        CardTrailer t;
        t.PictureSize = c.pictureSize;
        t.MusicSize = c.musicSize;
        std::vector<uint8_t> card = payload;
        const auto trailer = trailerBytes(t);
        card.insert(card.end(), trailer.begin(), trailer.end());
        ASSERT_TRUE(reader.open(dir.write("claims", card)));
        const auto read = reader.readTrailer();
        ASSERT_TRUE(read);
        const PayloadRead picture = reader.readPicture(*read);
        const PayloadRead tune = reader.readTune(*read);
        EXPECT_EQ(picture.beyondBound, c.pictureRefused) << c.pictureSize;
        EXPECT_EQ(tune.beyondBound, c.tuneRefused) << c.musicSize;
        EXPECT_EQ(picture.bytes.size(), c.pictureRefused ? 0u : std::min<std::size_t>(c.pictureSize, payload.size()));
        EXPECT_FALSE(picture.ioError || tune.ioError);
    }
}

TEST_F(CardReaderTest, ReadFailureIsAnErrorNotAShortRead) {
    EXPECT_FALSE(reader.open(dir.path("missing")));
    EXPECT_TRUE(reader.readPicture(CardTrailer{}).ioError);

    // A directory opens, but reading it fails with an errno.
    std::filesystem::create_directory(dir.path("folder"));
    ASSERT_TRUE(reader.open(dir.path("folder")));
    if (reader.fileSize() == 0)
        GTEST_SKIP() << "this file system gives folders no size, so nothing is read";
    EXPECT_FALSE(reader.readTrailer());
}

} // namespace
