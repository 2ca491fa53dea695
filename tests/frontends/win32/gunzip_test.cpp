// The Windows player's inflater, built here as the plain C++ it is and checked against zlib.
#include "gunzip.h"

#include <gtest/gtest.h>
#include <string>
#include <zlib.h>

namespace {

// A gzip member of text as zlib writes it at the given level and strategy.
std::string gzip(const std::string& text, int level, int strategy = Z_DEFAULT_STRATEGY) {
    z_stream z{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
    // own wrapper.
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, strategy), Z_OK);
    // The single Z_FINISH call must complete the stream, so the buffer is sized for the worst case
    // up front; with too little room deflate would return Z_OK, not Z_STREAM_END.
    std::string out(deflateBound(&z, text.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // The spare tail has to go, because the damage tests find the trailer by counting back from
    // the end.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Prose with long repeats, as a copyright file has, and every byte value.
std::string sampleText() {
    std::string text;
    // The number differs on each line (0, 919, 838 and so on), so the long repeats are broken by
    // fresh digits.
    for (int i = 0; i < 400; ++i)
        text += "Permission is hereby granted, free of charge, to any person obtaining a copy (" +
                std::to_string(i * 7919 % 1000) + ")\n";
    for (int b = 0; b < 256; ++b)
        text += static_cast<char>(b);
    return text;
}

TEST(Gunzip, UnpacksEveryKindOfBlockZlibWrites) {
    const std::string text = sampleText();
    struct Case {
        const char* what;
        int level;
        int strategy;
    };
    const Case cases[] = {
        {"stored blocks", 0, Z_DEFAULT_STRATEGY},
        {"fixed codes", 9, Z_FIXED},
        {"dynamic codes, fast", 1, Z_DEFAULT_STRATEGY},
        {"dynamic codes, best", 9, Z_DEFAULT_STRATEGY},
        {"runs only", 9, Z_RLE},
    };
    for (const auto& c : cases) {
        const auto out = Gunzip(gzip(text, c.level, c.strategy), 1 << 20);
        ASSERT_TRUE(out) << c.what;
        EXPECT_EQ(*out, text) << c.what;
    }
    // Empty text must come back as a result holding an empty string, which is not the same as a
    // refusal.
    EXPECT_EQ(Gunzip(gzip("", 9), 16), std::string());
}

TEST(Gunzip, RefusesWhatIsDamagedOrTooLarge) {
    const std::string text = sampleText();
    const std::string good = gzip(text, 9);
    struct Case {
        const char* what;
        std::string gz;
        std::size_t limit;
    };
    std::string flipped = good;
    flipped[good.size() / 2] ^= 0x20;
    // A gzip member ends with four bytes of CRC and then four of length. Counting back, size - 6
    // falls in the CRC and size - 3 in the length, so each change spoils one check and leaves the
    // compressed data whole.
    std::string badCrc = good;
    badCrc[good.size() - 6] ^= 1;
    std::string badLength = good;
    badLength[good.size() - 3] ^= 1;
    std::string notGzip = good;
    notGzip[0] = 'P';
    const Case cases[] = {
        {"cut in its data", good.substr(0, good.size() / 2), 1 << 20},
        {"cut in its header", good.substr(0, 12), 1 << 20},
        {"a changed byte in its data", flipped, 1 << 20},
        {"a changed CRC", badCrc, 1 << 20},
        {"a changed length", badLength, 1 << 20},
        {"not gzip", notGzip, 1 << 20},
        {"larger than allowed", good, text.size() - 1},
        {"nothing", "", 1 << 20},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(Gunzip(c.gz, c.limit)) << c.what;
    // The limit is inclusive: exactly the text's size passes, while one byte less is refused
    // above.
    EXPECT_TRUE(Gunzip(good, text.size()));
}

} // namespace
