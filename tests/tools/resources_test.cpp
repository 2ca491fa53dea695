// The built-in files reach a program that gets them only through another static library.
#include "resourcereader.h"

#include <gtest/gtest.h>

TEST(BuiltInResources, EachOpensWithTheCommittedSize) {
    struct Case {
        const char* path;
        qsizetype size;
    };
    const Case cases[] = {
        {":/click.wav", 426},
        {":/stone.bmp", 4282},
        {":/icons/tilvaro.png", 4196},
        {":/icons/greeting.png", 4196},
    };
    for (const auto& c : cases) {
        std::optional<QByteArray> bytes = readBuiltInResource(QString::fromLatin1(c.path));
        ASSERT_TRUE(bytes.has_value()) << c.path;
        EXPECT_EQ(bytes->size(), c.size) << c.path;
    }
}
