// What a portable card's launcher hands the player: the card as an open descriptor.
#include "process/launchedcard.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

TEST(LaunchedCard, OpenDescriptorIsReadThroughProcAndTheVariableIsRemoved) {
    char path[] = "/tmp/tilvaro-card-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "card", 4), 4);
    // The card may have been renamed since the launcher opened it; the descriptor still reaches it.
    unlink(path);
    setenv("TILVARO_CARD_FD", std::to_string(fd).c_str(), 1);

    const auto card = launchedCardPath();
    ASSERT_TRUE(card.has_value());
    std::ifstream in(*card, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "card");
    EXPECT_EQ(std::getenv("TILVARO_CARD_FD"), nullptr);
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    close(fd);
}

TEST(LaunchedCard, AnythingButAnOpenFileIsIgnored) {
    const int folder = open("/tmp", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    // Not a number, a closed descriptor, an open folder.
    const std::vector<std::string> values = {
        "", "abc", "3x", "-1", std::to_string(folder + 1000), std::to_string(folder)};
    for (const auto& value : values) {
        setenv("TILVARO_CARD_FD", value.c_str(), 1);
        EXPECT_FALSE(launchedCardPath().has_value()) << "TILVARO_CARD_FD=" << value;
        EXPECT_EQ(std::getenv("TILVARO_CARD_FD"), nullptr);
    }
    unsetenv("TILVARO_CARD_FD");
    EXPECT_FALSE(launchedCardPath().has_value());
    close(folder);
}

} // namespace
