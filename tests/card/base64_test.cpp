// Base64 both ways, as a web page carries its card.
#include "card/base64.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(Base64, RoundTripsEveryLengthAndRefusesForeignCharacters) {
    for (std::size_t length = 0; length < 8; ++length) {
        std::vector<uint8_t> bytes(length);
        for (std::size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<uint8_t>(0xFF - 37 * i);
        const std::string text = base64Encode(bytes.data(), bytes.size());
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_EQ(base64Decode(text), bytes) << text;
        EXPECT_EQ(base64Decode(" " + text.substr(0, text.size() / 2) + "\n" + text.substr(text.size() / 2)),
                  bytes);
    }
    EXPECT_EQ(base64Decode("TWFu"), (std::vector<uint8_t>{'M', 'a', 'n'}));
    EXPECT_FALSE(base64Decode("TW<u"));
    EXPECT_FALSE(base64Decode("TQ==TQ=="));
}
