// Reading a card back from the end of a real file: the trailer, the picture and the tune.
#include "card/cardreader.h"
#include "card/payloadlimits.h"
#include "scratchdir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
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

// The file before the trailer is 1000 numbered bytes; each case names the slice it expects. A size
// declared past the start of the file yields the bytes that are there and says it was cut short.
TEST_F(CardReaderTest, PayloadsAreClippedToTheBytesTheFileHolds) {
    struct Slice {
        std::size_t offset, length;
    };
    struct Case {
        const char* name;
        uint32_t pictureSize, musicSize;
        Slice picture, tune;
        bool pictureCut, tuneCut;
    };
    const Case cases[] = {
        {"both sizes 0", 0, 0, {0, 0}, {0, 0}, false, false},
        {"tune only", 0, 100, {0, 0}, {900, 100}, false, false},
        {"picture only", 100, 0, {900, 100}, {0, 0}, false, false},
        {"both", 100, 300, {900, 100}, {600, 300}, false, false},
        {"tune up to the first byte", 100, 900, {900, 100}, {0, 900}, false, false},
        {"tune reaches past the start", 100, 901, {900, 100}, {0, 900}, false, true},
        {"picture reaches past the start", 1001, 10, {0, 1000}, {0, 0}, true, true},
        {"picture declared as 0x7FFFFFF0", 0x7FFFFFF0u, 0, {0, 1000}, {0, 0}, true, false},
        {"both declared as 4 GiB", 0xFFFFFFFFu, 0xFFFFFFFFu, {0, 1000}, {0, 0}, true, true},
    };
    const auto body = patternBytes(1000, 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CardTrailer t;
        t.PictureSize = c.pictureSize;
        t.MusicSize = c.musicSize;
        ASSERT_TRUE(reader.open(dir.write("card", concat({body, trailerBytes(t)}))));
        const auto read = reader.readTrailer();
        ASSERT_TRUE(read);
        const PayloadRead picture = reader.readPicture(*read);
        const PayloadRead tune = reader.readTune(*read);
        EXPECT_FALSE(picture.failed() || tune.failed());
        EXPECT_EQ(picture.bytes, slice(body, c.picture.offset, c.picture.length));
        EXPECT_EQ(tune.bytes, slice(body, c.tune.offset, c.tune.length));
        EXPECT_EQ(picture.cutShort, c.pictureCut);
        EXPECT_EQ(tune.cutShort, c.tuneCut);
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

// A trailer may claim gigabytes that a sparse file holds for nothing; a payload whose bytes in the
// file run beyond its bound is refused before anything is read. The bound counts what the file holds,
// so a size declared past the start of a small file is read, cut short, and never refused.
TEST_F(CardReaderTest, PayloadsBeyondTheirBoundInTheFileAreRefusedUnread) {
    struct Case {
        const char* name;
        uint64_t before; // bytes before the trailer, a sparse run of zeros
        uint32_t pictureSize, musicSize;
        bool pictureRefused, tuneRefused;
        std::size_t pictureBytes, tuneBytes;
    };
    constexpr uint64_t big = uint64_t{kMaxPicturePayload} + kMaxTunePayload + 4096;
    const Case cases[] = {
        {"both at their bounds", big, kMaxPicturePayload, kMaxTunePayload, false, false, kMaxPicturePayload,
         kMaxTunePayload},
        {"a picture a byte over", big, kMaxPicturePayload + 1, 16, true, false, 0, 16},
        {"a tune a byte over", big, 16, kMaxTunePayload + 1, false, true, 16, 0},
        {"both 4 GiB in a large file", big, 0xFFFFFFFFu, 0xFFFFFFFFu, true, false, 0, 0},
        {"both 4 GiB in a small file", 4096, 0xFFFFFFFFu, 0xFFFFFFFFu, false, false, 4096, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardTrailer t;
        t.PictureSize = c.pictureSize;
        t.MusicSize = c.musicSize;
        const std::string path = dir.write("claims", {});
        std::filesystem::resize_file(path, c.before);
        {
            std::ofstream out(path, std::ios::binary | std::ios::app);
            const auto trailer = trailerBytes(t);
            out.write(reinterpret_cast<const char*>(trailer.data()),
                      static_cast<std::streamsize>(trailer.size()));
        }
        ASSERT_TRUE(reader.open(path));
        const auto read = reader.readTrailer();
        ASSERT_TRUE(read);
        const PayloadRead picture = reader.readPicture(*read);
        EXPECT_EQ(picture.beyondBound, c.pictureRefused);
        EXPECT_EQ(picture.bytes.size(), c.pictureBytes);
        // The tune behind a picture that covers the whole file has nothing left to read.
        const PayloadRead tune = reader.readTune(*read);
        EXPECT_EQ(tune.beyondBound, c.tuneRefused);
        EXPECT_EQ(tune.bytes.size(), c.tuneBytes);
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
