// The private temporary folder and the writes into it.
#include "privatetmpdir.h"
#include "process/tempfolder.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using TempFolderTest = PrivateTmpdirTest;

TEST_F(TempFolderTest, FolderIsPrivateAndInsideTmpdir) {
    const std::string folder = createPrivateTempFolder();
    ASSERT_EQ(folder.back(), '/');
    EXPECT_EQ(folder.rfind(root + "/tilvaro-", 0), 0u) << folder;

    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const std::string second = createPrivateTempFolder();
    EXPECT_NE(folder, second);
}

TEST_F(TempFolderTest, TrailingSlashOrEmptyTmpdirGiveOneClearPath) {
    setenv("TMPDIR", (root + "//").c_str(), 1);
    EXPECT_EQ(createPrivateTempFolder().rfind(root + "/tilvaro-", 0), 0u);

    setenv("TMPDIR", "", 1);
    const std::string inTmp = createPrivateTempFolder();
    EXPECT_EQ(inTmp.rfind("/tmp/tilvaro-", 0), 0u) << inTmp;
    EXPECT_TRUE(removeEmptyFolder(inTmp));
}

TEST_F(TempFolderTest, UnusableTmpdirThrowsWithTheReason) {
    setenv("TMPDIR", (root + "/missing").c_str(), 1);
    try {
        createPrivateTempFolder();
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find(root + "/missing"), std::string::npos) << text;
        EXPECT_NE(text.find("No such file or directory"), std::string::npos) << text;
    }
}

TEST_F(TempFolderTest, WriteReplacesAnExistingFile) {
    const std::string folder = createPrivateTempFolder();
    const std::string path = folder + "click.wav";
    writeWholeFile(path, "a much longer first content", 27);
    writeWholeFile(path, "short", 5);
    EXPECT_EQ(readAll(path), "short");

    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    writeWholeFile(path, nullptr, 0);
    EXPECT_EQ(readAll(path), "");
}

TEST_F(TempFolderTest, WriteNeverFollowsAPlantedSymlink) {
    const std::string folder = createPrivateTempFolder();
    const std::string victim = root + "/victim";
    writeWholeFile(victim, "precious", 8);
    const std::string path = folder + "tilvaro.jpg";
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);

    EXPECT_THROW(writeWholeFile(path, "overwritten", 11), std::runtime_error);
    EXPECT_EQ(readAll(victim), "precious");

    // A dangling link must not create its target either.
    const std::string dangling = folder + "tilvaro.mid";
    const std::string target = root + "/created-through-link";
    ASSERT_EQ(symlink(target.c_str(), dangling.c_str()), 0);
    EXPECT_THROW(writeWholeFile(dangling, "x", 1), std::runtime_error);
    EXPECT_NE(access(target.c_str(), F_OK), 0);
}

TEST_F(TempFolderTest, WriteRefusesWhatIsNoRegularFile) {
    const std::string folder = createPrivateTempFolder();
    const std::string fifo = folder + "tilvaro.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Without a reader this would block forever if the open waited for one.
    EXPECT_THROW(writeWholeFile(fifo, "x", 1), std::runtime_error);

    try {
        writeWholeFile(folder + "no/such/dir", "x", 1);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file " + folder + "no/such/dir: No such file or directory");
    }
}

TEST_F(TempFolderTest, OnlyAnEmptyFolderIsRemoved) {
    const std::string folder = createPrivateTempFolder();
    writeWholeFile(folder + "click.wav", "x", 1);
    EXPECT_FALSE(removeEmptyFolder(folder));
    ASSERT_EQ(unlink((folder + "click.wav").c_str()), 0);
    EXPECT_TRUE(removeEmptyFolder(folder));
    EXPECT_NE(access(folder.c_str(), F_OK), 0);
    EXPECT_FALSE(removeEmptyFolder(folder));
}

// exit() is how Qt ends the program when the display goes away; the folder goes all the same,
// while one that was already removed, and a folder inside that is not ours, stay untouched.
TEST_F(TempFolderTest, AnExitTakesTheFolderAndItsFilesAlong) {
    const std::string folder = createPrivateTempFolder();
    for (const char* name : {"click.wav", "tilvaro.jpg", "tilvaro.mid"})
        writeWholeFile(folder + name, "x", 1);
    EXPECT_EXIT(
        {
            removeFolderAtExit(folder);
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_NE(access(folder.c_str(), F_OK), 0);

    const std::string planted = createPrivateTempFolder();
    ASSERT_EQ(mkdir((planted + "inner").c_str(), 0700), 0);
    writeWholeFile(planted + "click.wav", "x", 1);
    removeFolderAndFiles(planted);
    EXPECT_NE(access((planted + "click.wav").c_str(), F_OK), 0);
    EXPECT_EQ(access((planted + "inner").c_str(), F_OK), 0);
}

} // namespace
