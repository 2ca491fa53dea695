// The real tilvaro-card program: cards it writes read back field for field, and what it refuses.
#include "card/cardreader.h"
#include "cardwriteroptions.h"
#include "scratchdir.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace {

struct WriterRun {
    int exitCode = -1;
    std::string out, err;
};

std::string writerPath() {
    if (const char* bin = std::getenv("TILVARO_BINARY_DIR"))
        return std::string(bin) + "/bin/tilvaro-card";
    return TILVARO_CARD_WRITER;
}

std::string readText(const std::string& path) {
    const auto bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs a program with its output caught in files outside dir, so dir holds only what it made.
WriterRun run(const std::string& program, const std::vector<std::string>& args, const ScratchDir& logs) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string outPath = logs.path("stdout"), errPath = logs.path("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    WriterRun r;
    // A test runner that ignores SIGCHLD would have the child reaped before we could see its status.
    std::signal(SIGCHLD, SIG_DFL);
    pid_t pid = 0;
    const int spawnError = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    if (spawnError != 0) {
        r.err = std::string("cannot start ") + program + ": " + std::strerror(spawnError);
        posix_spawn_file_actions_destroy(&actions);
        return r;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    posix_spawn_file_actions_destroy(&actions);
    r.out = readText(outPath);
    r.err = readText(errPath);
    return r;
}

std::vector<uint8_t> withHeader(std::string header, std::size_t size, uint8_t seed) {
    auto bytes = patternBytes(size, seed);
    std::copy(header.begin(), header.end(), bytes.begin());
    return bytes;
}

class CardWriterTest : public testing::Test {
protected:
    void SetUp() override {
        player = patternBytes(5000, 1);
        tune = withHeader("MThd", 300, 2);
        jpeg = withHeader("\xFF\xD8\xFF\xE0", 800, 3);
        bmp = withHeader("BM", 600, 4);
        dir.write("player", player);
        dir.write("tune.mid", tune);
        dir.write("picture.jpg", jpeg);
        // A BMP under a JPEG name: the content decides.
        dir.write("bitmap.jpg", bmp);
    }

    WriterRun writer(std::vector<std::string> args) { return run(writerPath(), args, logs); }

    ScratchDir dir, logs;
    std::vector<uint8_t> player, tune, jpeg, bmp;
};

TEST_F(CardWriterTest, CardReadsBackFieldForField) {
    // 127 characters fill the slot in Windows-1252, though they take 251 bytes in UTF-8.
    std::string longRecipient;
    for (int i = 0; i < 122; ++i)
        longRecipient += "\u00E9";
    longRecipient += "Ann \u20AC";
    const WriterRun r = writer({"--player",     dir.path("player"),
                                "--from",       "Zo\u00EB",
                                "--to",         longRecipient,
                                "--message",    "Dear Ann,\\nhappy days\nbye \\\\n",
                                "--picture",    dir.path("bitmap.jpg"),
                                "--tune",       dir.path("tune.mid"),
                                "--cols",       "20",
                                "--rows",       "3",
                                "--mode",       "3",
                                "--back-color", "#0000FF",
                                "-o",           dir.path("card")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");

    struct stat st {};
    ASSERT_EQ(stat(dir.path("card").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    const auto card = readBytes(dir.path("card"));
    ASSERT_EQ(card.size(), player.size() + tune.size() + bmp.size() + kCardTrailerSize);
    EXPECT_TRUE(std::equal(player.begin(), player.end(), card.begin()));

    CardReader reader;
    ASSERT_TRUE(reader.open(dir.path("card")));
    const auto t = reader.readTrailer();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Sender, "Zo\xEB");
    EXPECT_EQ(t->Recipient, std::string(122, '\xE9') + "Ann \x80");
    EXPECT_EQ(t->Message, "Dear Ann,\nhappy days\nbye \\n");
    EXPECT_EQ(t->PictureSize, bmp.size());
    EXPECT_EQ(t->MusicSize, tune.size());
    EXPECT_EQ(t->PictureIsBmp, 1);
    EXPECT_EQ(t->BoardMode, 3);
    EXPECT_EQ(t->BoardCols, 20);
    EXPECT_EQ(t->BoardRows, 3);
    EXPECT_EQ(t->BackColor, 0x00FF0000u);
    EXPECT_EQ(reader.readPicture(*t).bytes, bmp);
    EXPECT_EQ(reader.readTune(*t).bytes, tune);
}

TEST_F(CardWriterTest, DefaultsMakeANumericCardWithoutATune) {
    const WriterRun r = writer({"--player", dir.path("player"), "-o", dir.path("card")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    CardReader reader;
    ASSERT_TRUE(reader.open(dir.path("card")));
    CardTrailer expected;
    expected.BoardMode = 1;
    expected.BoardCols = 4;
    expected.BoardRows = 4;
    expected.BackColor = 0x00808080;
    EXPECT_EQ(reader.readTrailer(), expected);
    EXPECT_EQ(reader.fileSize(), player.size() + kCardTrailerSize);
}

TEST_F(CardWriterTest, FindsTheExecutablePartBesideItself) {
    std::filesystem::copy_file(writerPath(), dir.path("tilvaro-card"));
    std::filesystem::permissions(dir.path("tilvaro-card"), std::filesystem::perms::owner_all);
    const auto portable = patternBytes(900, 8), bare = patternBytes(700, 9);
    dir.write("tilvaro-portable", portable);
    dir.write("tilvaro", bare);
    struct Case {
        std::vector<std::string> options;
        const std::vector<uint8_t>& expected;
    };
    const Case cases[] = {{{}, portable}, {{"--shared-runtime"}, bare}};
    for (const auto& c : cases) {
        auto args = c.options;
        args.insert(args.end(), {"--picture", dir.path("picture.jpg"), "-o", dir.path("card")});
        const WriterRun r = run(dir.path("tilvaro-card"), args, logs);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto card = readBytes(dir.path("card"));
        ASSERT_EQ(card.size(), c.expected.size() + jpeg.size() + kCardTrailerSize);
        EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), card.begin())) << c.options.size();
        EXPECT_EQ(card[card.size() - kCardTrailerSize + 520], 0) << "a JPEG picture";
    }
}

TEST_F(CardWriterTest, RefusesWhatWouldMakeABrokenCardAndLeavesNoFile) {
    std::filesystem::create_directory(dir.path("folder"));
    dir.write("notes.txt", withHeader("hello", 50, 5));
    dir.write("empty", {});
    // Sparse files: their size is refused before a byte of them is read.
    const auto makeSparse = [&](const std::string& name, const std::string& header, uint64_t size) {
        dir.write(name, std::vector<uint8_t>(header.begin(), header.end()));
        std::filesystem::resize_file(dir.path(name), size);
    };
    makeSparse("huge.jpg", "\xFF\xD8\xFF", (uint64_t{1} << 31) - kCardTrailerSize);
    makeSparse("large.jpg", "\xFF\xD8\xFF", (uint64_t{1} << 31) - kCardTrailerSize - tune.size());
    const auto before = dir.names();

    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    };
    const std::string p = dir.path("player"), out = dir.path("card");
    const Case cases[] = {
        {"sender too long", {"--from", std::string(128, 'a')}, 2, "--from"},
        {"sender too long in Windows-1252", {"--from", std::string(127, 'a') + "\u00E9"}, 2, "at most 127"},
        {"message too long", {"--message", std::string(256, 'm')}, 2, "at most 255"},
        {"character the code page lacks", {"--to", "\u03A9mega"}, 2, "Windows-1252"},
        {"invalid UTF-8", {"--message", "\xC3"}, 2, "Windows-1252"},
        {"columns below 3", {"--cols", "2"}, 2, "--cols"},
        {"rows above 20", {"--rows", "21"}, 2, "--rows"},
        {"rows not a number", {"--rows", "4x"}, 2, "--rows"},
        {"mode 0", {"--mode", "0"}, 2, "--mode"},
        {"mode 4", {"--mode", "4"}, 2, "--mode"},
        {"colour without #", {"--back-color", "808080"}, 2, "--back-color"},
        {"unknown option", {"--colour", "red"}, 2, "unknown option"},
        {"option without value", {"--tune"}, 2, "needs a value"},
        {"picture neither JPEG nor BMP", {"--picture", dir.path("notes.txt")}, 1, "neither a JPEG nor a BMP"},
        {"empty picture", {"--picture", dir.path("empty")}, 1, "neither a JPEG nor a BMP"},
        {"tune without MThd", {"--tune", dir.path("picture.jpg")}, 1, "MThd"},
        {"missing picture", {"--picture", dir.path("nothing.jpg")}, 1, "No such file"},
        {"folder as tune", {"--tune", dir.path("folder")}, 1, "Is a directory"},
        {"missing player", {"--player", dir.path("nothing")}, 1, "No such file"},
        {"picture reaches 2 GiB", {"--picture", dir.path("huge.jpg")}, 1, "too large"},
        {"tune and picture reach 2 GiB",
         {"--tune", dir.path("tune.mid"), "--picture", dir.path("large.jpg")},
         1,
         "too large"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--player", p, "-o", out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const WriterRun r = writer(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
        EXPECT_EQ(dir.names(), before) << c.name;
    }
}

TEST_F(CardWriterTest, RefusesToWriteOverAnInput) {
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.root);
    struct Case {
        std::vector<std::string> args;
        std::string input;
    };
    const Case cases[] = {
        {{"--player", "player", "-o", "./player"}, "player"},
        {{"--player", "player", "--picture", "picture.jpg", "-o",
          "../" + dir.root.filename().string() + "/picture.jpg"},
         "picture.jpg"},
        {{"--player", dir.path("player"), "--tune", "tune.mid", "--output", dir.path("tune.mid")},
         "tune.mid"},
    };
    for (const auto& c : cases) {
        const auto original = readBytes(dir.path(c.input));
        const WriterRun r = writer(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.input;
        EXPECT_NE(r.err.find("same file"), std::string::npos) << r.err;
        EXPECT_EQ(readBytes(dir.path(c.input)), original) << c.input;
    }
    std::filesystem::current_path(cwd);
}

TEST_F(CardWriterTest, ShowPrintsTheFieldsAndThePayloadsFound) {
    ASSERT_EQ(writer({"--player", dir.path("player"), "--from", "Zo\u00EB", "--message", "a\\nb\\\\c",
                      "--picture", dir.path("picture.jpg"), "--tune", dir.path("tune.mid"), "--cols", "5",
                      "--back-color", "0x80000005", "-o", dir.path("card")})
                  .exitCode,
              0);
    const WriterRun r = writer({"--show", dir.path("card")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Sender: Zo\u00EB\n"
                     "Recipient: \n"
                     "Message: a\\nb\\\\c\n"
                     "PictureSize: 800\n"
                     "MusicSize: 300\n"
                     "PictureIsBmp: 0\n"
                     "BoardMode: 1\n"
                     "BoardCols: 5\n"
                     "BoardRows: 4\n"
                     "Reserved: 00 00 00 00\n"
                     "BackColor: 0x80000005\n"
                     "PictureBytes: 800\n"
                     "TuneBytes: 300\n");

    // Any file shows, however little of a card it holds: two bytes are the top of BackColor.
    dir.write("tiny", {0x41, 0x42});
    const WriterRun tiny = writer({"--show", dir.path("tiny")});
    EXPECT_EQ(tiny.exitCode, 0);
    EXPECT_NE(tiny.out.find("BackColor: 0x42410000\nPictureBytes: 0\nTuneBytes: 0\n"), std::string::npos)
        << tiny.out;
    EXPECT_EQ(writer({"--show", dir.path("nothing")}).exitCode, 1);
}

TEST_F(CardWriterTest, HelpShowsTheDefaults) {
    const WriterRun r = writer({"--help"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const char* text : {"--cols N", "(default: 4)", "(default: 1)", "#808080", "--show CARD"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

TEST(CardWriterOptions, BackColorPutsRedInTheLowByte) {
    struct Case {
        const char* text;
        std::optional<uint32_t> value;
    };
    const Case cases[] = {
        {"#FF0000", 0x000000FF},    {"#102030", 0x00302010},       {"#0000ff", 0x00FF0000},
        {"0xFFFFFFFF", 0xFFFFFFFF}, {"0x80000012", 0x80000012},    {"0x1", 0x1},
        {"#12345", std::nullopt},   {"#1234567", std::nullopt},    {"#GG0000", std::nullopt},
        {"0x", std::nullopt},       {"0x123456789", std::nullopt}, {"red", std::nullopt},
        {"#-12345", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseBackColor(c.text), c.value) << c.text;
}

} // namespace
