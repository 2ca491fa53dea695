// The held private folder, and the removal of the folders that killed cards left behind.
#include "privatetmpdir.h"
#include "process/heldtempfolder.h"
#include "process/tempfolder.h"

#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

bool exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

class HeldTempFolderTest : public PrivateTmpdirTest {
protected:
    // A card that unpacks its files and is then killed, with no chance to clean up.
    std::string killedCardFolder() {
        int pipeEnds[2];
        EXPECT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        if (child == 0) {
            const std::string folder = createHeldTempFolder();
            for (const char* name : {"click.wav", "tilvaro.jpg", "tilvaro.mid"})
                writeWholeFile(folder + name, "x", 1);
            const ssize_t written = write(pipeEnds[1], folder.c_str(), folder.size());
            (void)written;
            pause();
            _exit(0);
        }
        close(pipeEnds[1]);
        char buffer[4096] = {};
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer - 1);
        close(pipeEnds[0]);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_GT(got, 0);
        return std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
    }
};

TEST_F(HeldTempFolderTest, TheFolderOfAKilledCardGoesWhileARunningCardsStays) {
    const std::string killed = killedCardFolder();
    ASSERT_TRUE(exists(killed + "tilvaro.jpg")) << killed;
    const std::string running = createHeldTempFolder();
    writeWholeFile(running + "click.wav", "x", 1);

    EXPECT_EQ(removeAbandonedTempFolders(root), 1);
    EXPECT_FALSE(exists(killed));
    EXPECT_TRUE(exists(running + "click.wav"));

    // The card's own clean-up: its files, then the lock, then the empty folder.
    unlink((running + "click.wav").c_str());
    releaseHeldTempFolder(running);
    EXPECT_TRUE(removeEmptyFolder(running));
}

// The temporary folder is shared with every user and program: only a folder that is surely a
// card's, and surely abandoned, is touched.
TEST_F(HeldTempFolderTest, NothingButAnAbandonedCardFolderIsTouched) {
    const std::string victim = killedCardFolder();
    ASSERT_EQ(rename(victim.c_str(), (root + "/victim").c_str()), 0);
    struct Case {
        const char* what;
        std::string name;
        std::function<void(const std::string& path)> make;
    };
    const std::string abandoned = killedCardFolder();
    std::vector<Case> cases = {
        {"a link to an abandoned folder", "tilvaro-link01",
         [&](const std::string& path) { ASSERT_EQ(symlink((root + "/victim").c_str(), path.c_str()), 0); }},
        {"a folder without a lock, as the maker's trial cards have", "tilvaro-nolock",
         [](const std::string& path) {
             ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
             writeWholeFile(path + "/card", "x", 1);
         }},
        {"a folder open to others", "tilvaro-opened",
         [&](const std::string& path) {
             ASSERT_EQ(rename(killedCardFolder().c_str(), path.c_str()), 0);
             ASSERT_EQ(chmod(path.c_str(), 0755), 0);
         }},
        {"a lock that is a link", "tilvaro-lklink",
         [&](const std::string& path) {
             ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
             ASSERT_EQ(symlink((root + "/victim/tilvaro.lock").c_str(), (path + "/tilvaro.lock").c_str()), 0);
         }},
        {"a folder of another name", "tilvaro-longer-name",
         [&](const std::string& path) { ASSERT_EQ(rename(killedCardFolder().c_str(), path.c_str()), 0); }},
    };
    // Only root can give a folder away; every other user meets the case only from other users.
    if (geteuid() == 0)
        cases.push_back({"a folder of another user", "tilvaro-others", [&](const std::string& path) {
                             ASSERT_EQ(rename(killedCardFolder().c_str(), path.c_str()), 0);
                             ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
                         }});
    for (const auto& c : cases)
        c.make(root + "/" + c.name);

    EXPECT_EQ(removeAbandonedTempFolders(root), 1);
    EXPECT_FALSE(exists(abandoned));
    for (const auto& c : cases)
        EXPECT_TRUE(exists(root + "/" + c.name)) << c.what;
    EXPECT_TRUE(exists(root + "/victim/tilvaro.jpg"));
    EXPECT_TRUE(exists(root + "/victim/tilvaro.lock"));
    EXPECT_TRUE(exists(root + "/tilvaro-nolock/card"));
}

} // namespace
