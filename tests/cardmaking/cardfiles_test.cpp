// The files around a card: the player recognised by its mark, and the pending card file that
// no interruption leaves behind.
#include "cardmaking/pendingfile.h"
#include "cardmaking/playerfile.h"
#include "scratchdir.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string binary(const char* name, const char* builtIn) {
    if (const char* bin = std::getenv("TILVARO_BINARY_DIR"))
        return std::string(bin) + "/bin/" + name;
    return builtIn;
}

PlayerCheck checkFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    struct stat st {};
    fstat(fd, &st);
    PlayerCheck c = checkPlayerFile(fd, static_cast<uint64_t>(st.st_size));
    ::close(fd);
    return c;
}

TEST(PlayerFile, OnlyTheMarkedPlayerIsAPlayer) {
    const std::string player = binary("tilvaro", TILVARO_PLAYER);
    const PlayerCheck real = checkFile(player);
    ASSERT_FALSE(real.refusal) << *real.refusal;
    EXPECT_EQ(real.executableEnd, std::filesystem::file_size(player));

    ScratchDir dir;
    auto bytes = readBytes(player);
    // With a card after it, the player's image still ends where it did.
    auto card = bytes;
    card.resize(card.size() + 5000, 0x5A);
    const PlayerCheck withCard = checkFile(dir.write("card", card));
    ASSERT_FALSE(withCard.refusal);
    EXPECT_EQ(withCard.executableEnd, bytes.size());

    auto unmarked = bytes;
    const std::string section = ".note.tilvaro.player";
    auto at = std::search(unmarked.begin(), unmarked.end(), section.begin(), section.end());
    ASSERT_NE(at, unmarked.end());
    *(at + 1) = 'X';
    struct Case {
        const char* name;
        std::string path;
        const char* says;
    };
    const Case cases[] = {
        {"another program", binary("tilvaro-card", TILVARO_CARD_WRITER), "without the Tilvaro player's mark"},
        {"the mark's section renamed", dir.write("renamed", unmarked), "without the Tilvaro player's mark"},
        {"the player cut short", dir.write("cut", {bytes.begin(), bytes.begin() + 4096}), "section headers"},
        {"a picture", dir.write("picture", std::vector<uint8_t>(4096, 0xFF)), "no ELF header"},
    };
    for (const auto& c : cases) {
        const PlayerCheck check = checkFile(c.path);
        ASSERT_TRUE(check.refusal) << c.name;
        EXPECT_NE(check.refusal->find(c.says), std::string::npos) << c.name << ": " << *check.refusal;
    }
}

TEST(PendingFile, BecomesTheTargetOnlyWhenCommitted) {
    ScratchDir dir;
    {
        PendingFile abandoned;
        ASSERT_FALSE(abandoned.create(dir.path("card")));
        ASSERT_EQ(::write(abandoned.fd(), "x", 1), 1);
        EXPECT_EQ(dir.names().size(), 1u);
    }
    EXPECT_TRUE(dir.names().empty());
    PendingFile kept;
    ASSERT_FALSE(kept.create(dir.path("card")));
    ASSERT_EQ(::write(kept.fd(), "card", 4), 4);
    ASSERT_FALSE(kept.commit());
    EXPECT_EQ(dir.names(), std::vector<std::string>{"card"});
}

TEST(PendingFile, AnInterruptingSignalRemovesItAndStillEndsTheProgram) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        ScratchDir dir;
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        std::signal(SIGCHLD, SIG_DFL);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PendingFile pending;
            if (pending.create(dir.path("card")))
                _exit(3);
            (void)!::write(ready[1], "r", 1);
            for (;;)
                pause();
        }
        char r = 0;
        ASSERT_EQ(::read(ready[0], &r, 1), 1);
        EXPECT_EQ(dir.names().size(), 1u);
        kill(child, signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_TRUE(dir.names().empty());
        close(ready[0]);
        close(ready[1]);
    }
}

} // namespace
