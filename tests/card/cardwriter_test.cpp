// The real tilvaro-card program: cards it writes read back field for field, and what it refuses.
#include "card/cardreader.h"
#include "cardwriteroptions.h"
#include "photomaker.h"
#include "scratchdir.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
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

std::string binaryPath(const char* name, const char* builtIn) {
    if (const char* bin = std::getenv("TILVARO_BINARY_DIR"))
        return std::string(bin) + "/bin/" + name;
    return builtIn;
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

// A Standard MIDI File of one track and a few notes, as small as the player takes.
std::vector<uint8_t> smallTune() {
    std::vector<uint8_t> track;
    for (uint8_t note = 60; note < 72; ++note) {
        const uint8_t on[] = {0x00, 0x90, note, 0x60, 0x83, 0x60, 0x80, note, 0x00};
        track.insert(track.end(), std::begin(on), std::end(on));
    }
    const uint8_t end[] = {0x00, 0xFF, 0x2F, 0x00};
    track.insert(track.end(), std::begin(end), std::end(end));
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    const auto size = static_cast<uint32_t>(track.size());
    for (const int shift : {24, 16, 8, 0})
        file.push_back(static_cast<uint8_t>(size >> shift));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

class CardWriterTest : public testing::Test {
protected:
    void SetUp() override {
        player = readBytes(binaryPath("tilvaro-test-player", TILVARO_TEST_PLAYER));
        ASSERT_FALSE(player.empty());
        tune = smallTune();
        // Small enough for the screen and wide enough for the game window, so they go on as they are.
        jpeg = makePhoto("rgb", 560, 420);
        bmp = makePhoto("bmp", 600, 450);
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
                                "--from",       "Zo\u00EB & Max",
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
    EXPECT_EQ(t->Sender, "Zo\xEB && Max") << "an & is stored doubled, so the card shows it as typed";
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

// A Windows card is named as Windows runs programs, and carries the JPEG as a Linux card does, since
// both players decode it alike; the shared runtime is a Linux matter.
TEST_F(CardWriterTest, AWindowsCardIsAnExeWithTheSamePicture) {
    const auto arithmetic = makePhoto("arithmetic", 560, 420);
    dir.write("arithmetic.jpg", arithmetic);
    struct Case {
        const char* platform;
        const char* output;
        const char* written;
    };
    const Case cases[] = {
        {"windows", "card", "card.exe"},
        {"windows", "CARD.EXE", "CARD.EXE"},
        {"linux", "card", "card"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const WriterRun r = writer({"--for", c.platform, "--player", dir.path("player"), "--picture",
                                    dir.path("arithmetic.jpg"), "-o", dir.path(c.output)});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        CardReader reader;
        ASSERT_TRUE(reader.open(dir.path(c.written)));
        const auto t = reader.readTrailer();
        ASSERT_TRUE(t);
        const auto picture = reader.readPicture(*t).bytes;
        EXPECT_EQ(picture, arithmetic);
        EXPECT_NE(r.out.find("appended as it is"), std::string::npos) << r.out;
        std::remove(dir.path(c.written).c_str());
    }
    const WriterRun shared = writer({"--for", "windows", "--shared-runtime", "-o", dir.path("card")});
    EXPECT_EQ(shared.exitCode, 2);
    EXPECT_NE(shared.err.find("--shared-runtime is for Linux cards"), std::string::npos) << shared.err;
    EXPECT_EQ(writer({"--for", "macos", "-o", dir.path("card")}).exitCode, 2);
}

TEST_F(CardWriterTest, FindsTheExecutablePartBesideItselfOrAtItsInstalledPlace) {
    // Two marked players told apart by their last bytes: the portable part and the bare player.
    auto portable = player;
    portable.insert(portable.end(), 64, 0x11);
    const auto bare = player;
    struct Layout {
        const char* name;
        std::string writerFolder;
        std::string partsFolder;
    };
    const Layout layouts[] = {{"build tree", "build", "build"},
                              {"installed", "usr/bin", "usr/libexec/tilvaro"}};
    struct Kind {
        std::vector<std::string> options;
        const std::vector<uint8_t>& expected;
    };
    const Kind kinds[] = {{{}, portable}, {{"--shared-runtime"}, bare}};
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        std::filesystem::create_directories(dir.path(l.writerFolder));
        std::filesystem::create_directories(dir.path(l.partsFolder));
        const std::string writerCopy = dir.path(l.writerFolder + "/tilvaro-card");
        std::filesystem::copy_file(writerPath(), writerCopy);
        std::filesystem::permissions(writerCopy, std::filesystem::perms::owner_all);
        dir.write(l.partsFolder + "/tilvaro-portable", portable);
        dir.write(l.partsFolder + "/tilvaro", bare);
        for (const Kind& k : kinds) {
            auto args = k.options;
            args.insert(args.end(), {"--picture", dir.path("picture.jpg"), "-o", dir.path("card")});
            const WriterRun r = run(writerCopy, args, logs);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const auto card = readBytes(dir.path("card"));
            ASSERT_EQ(card.size(), k.expected.size() + jpeg.size() + kCardTrailerSize);
            EXPECT_TRUE(std::equal(k.expected.begin(), k.expected.end(), card.begin())) << k.options.size();
            EXPECT_EQ(card[card.size() - kCardTrailerSize + 520], 0) << "a JPEG picture";
        }
    }
}

TEST_F(CardWriterTest, AMissingExecutablePartIsNamedWithBothPlacesLookedIn) {
    std::filesystem::create_directories(dir.path("usr/bin"));
    const std::string writerCopy = dir.path("usr/bin/tilvaro-card");
    std::filesystem::copy_file(writerPath(), writerCopy);
    std::filesystem::permissions(writerCopy, std::filesystem::perms::owner_all);
    struct Case {
        std::vector<std::string> options;
        std::string part;
    };
    const Case cases[] = {{{}, "tilvaro-portable"}, {{"--shared-runtime"}, "tilvaro"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        auto args = c.options;
        args.insert(args.end(), {"-o", dir.path("card")});
        const WriterRun r = run(writerCopy, args, logs);
        EXPECT_EQ(r.exitCode, 1);
        for (const std::string& says : {"cannot find the player '" + c.part + "'",
                                        "'" + dir.path("usr/libexec/tilvaro") + "', where it is installed",
                                        "beside this program in '" + dir.path("usr/bin") + "'"})
            EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.path("card")));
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
    makeSparse("long.mid", "MThd", (uint64_t{64} << 20) + 1);
    dir.write("cut.mid", std::vector<uint8_t>(tune.begin(), tune.begin() + 40));
    dir.write("truncated.jpg", makePhoto("truncated", 200, 150));
    dir.write("fake.bmp", withHeader("BM", 600, 4));
    dir.write("speck.bmp", makePhoto("bmp", 4, 4));
    auto huge = makePhoto("bmp", 4, 4);
    // 7000 x 4000 pixels claimed by a file of a few bytes.
    huge[18] = 0x58, huge[19] = 0x1B, huge[22] = 0xA0, huge[23] = 0x0F;
    dir.write("huge-claim.bmp", huge);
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
        {"message too long by its &", {"--message", std::string(254, 'm') + "&"}, 2, "each & counted twice"},
        {"character the code page lacks", {"--to", "Dear \u03A9mega"}, 2, "'\u03A9' (U+03A9) at character 6"},
        {"invalid UTF-8", {"--message", "ab\xC3"}, 2, "not valid UTF-8 at character 3"},
        {"columns below 3", {"--cols", "2"}, 2, "--cols"},
        {"rows above 20", {"--rows", "21"}, 2, "--rows"},
        {"rows not a number", {"--rows", "4x"}, 2, "--rows"},
        {"mode 0", {"--mode", "0"}, 2, "--mode"},
        {"mode 4", {"--mode", "4"}, 2, "--mode"},
        {"colour without #", {"--back-color", "808080"}, 2, "--back-color"},
        {"unknown option", {"--colour", "red"}, 2, "unknown option"},
        {"option without value", {"--tune"}, 2, "needs a value"},
        {"picture of no kind a card is made from",
         {"--picture", dir.path("notes.txt")},
         1,
         "not a picture a card is made from (JPEG, PNG, HEIC, WebP, GIF, TIFF or BMP)"},
        {"empty picture", {"--picture", dir.path("empty")}, 1, "not a picture a card is made from"},
        {"JPEG cut short", {"--picture", dir.path("truncated.jpg")}, 1, "truncated JPEG"},
        {"random bytes after BM", {"--picture", dir.path("fake.bmp")}, 1, "BMP"},
        {"picture beyond what the player holds", {"--picture", dir.path("huge-claim.bmp")}, 1, "larger than"},
        {"picture too small for its tiles",
         {"--picture", dir.path("speck.bmp"), "--cols", "5", "--no-fit"},
         1,
         "too small"},
        {"player that is another program", {"--player", writerPath()}, 1, "not a Tilvaro player"},
        {"fit without a height", {"--fit", "800"}, 2, "--fit"},
        {"no-fit with a value", {"--no-fit=1"}, 2, "takes no value"},
        {"tune that is no MIDI file",
         {"--tune", dir.path("picture.jpg")},
         1,
         "not a MIDI tune the player can play"},
        {"MIDI tune cut short", {"--tune", dir.path("cut.mid")}, 1, "cut short"},
        {"missing picture", {"--picture", dir.path("nothing.jpg")}, 1, "No such file"},
        {"folder as tune", {"--tune", dir.path("folder")}, 1, "Is a directory"},
        {"missing player", {"--player", dir.path("nothing")}, 1, "No such file"},
        {"picture reaches 2 GiB", {"--picture", dir.path("huge.jpg")}, 1, "too large"},
        {"tune beyond what the player reads", {"--tune", dir.path("long.mid")}, 1, "too large"},
        {"tune and picture reach 2 GiB",
         {"--tune", dir.path("tune.mid"), "--picture", dir.path("large.jpg")},
         1,
         "too large"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--player", p, "-o", out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // A later --player wins over the first.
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
                     "PictureSize: " +
                         std::to_string(jpeg.size()) +
                         "\n"
                         "MusicSize: " +
                         std::to_string(tune.size()) +
                         "\n"
                         "PictureIsBmp: 0\n"
                         "BoardMode: 1\n"
                         "BoardCols: 5\n"
                         "BoardRows: 4\n"
                         "Reserved: 00 00 00 00\n"
                         "BackColor: 0x80000005\n"
                         "PictureBytes: " +
                         std::to_string(jpeg.size()) +
                         "\n"
                         "TuneBytes: " +
                         std::to_string(tune.size()) + "\n");

    EXPECT_EQ(writer({"--show", dir.path("nothing")}).exitCode, 1);
}

TEST_F(CardWriterTest, ShowRefusesWhatIsNotACard) {
    dir.write("tiny", {0x41, 0x42});
    auto cut = readBytes(dir.path("player"));
    ASSERT_EQ(writer({"--player", dir.path("player"), "--tune", dir.path("tune.mid"), "-o", dir.path("card")})
                  .exitCode,
              0);
    auto card = readBytes(dir.path("card"));
    // A record whose tune would reach back into the player.
    card[card.size() - kCardTrailerSize + 516] = 0xFF;
    dir.write("overlong", card);
    struct Case {
        const char* name;
        std::string path;
        const char* says;
    };
    const Case cases[] = {
        {"two bytes", dir.path("tiny"), "no ELF header"},
        {"a picture", dir.path("picture.jpg"), "no ELF header"},
        {"another program", writerPath(), "without the Tilvaro player's mark"},
        {"a player without a card", dir.path("player"), "without a card after it"},
        {"a record reaching into the player", dir.path("overlong"), "without a card after it"},
        {"a device", "/dev/zero", "not a regular file"},
    };
    for (const auto& c : cases) {
        const WriterRun r = writer({"--show", c.path});
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
    }
}

TEST_F(CardWriterTest, ShowEscapesControlCharactersOfBothRanges) {
    ASSERT_EQ(writer({"--player", dir.path("player"), "-o", dir.path("card")}).exitCode, 0);
    auto card = readBytes(dir.path("card"));
    // The sender slot by hand: a C0 escape, the five C1 bytes, and the euro sign, which stays.
    const std::string sender = "a\x1B[31m\x81\x8D\x8F\x90\x9D\x80z";
    std::copy(sender.begin(), sender.end(), card.end() - kCardTrailerSize);
    dir.write("card", card);
    const WriterRun r = writer({"--show", dir.path("card")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Sender: a\\x1B[31m\\x81\\x8D\\x8F\\x90\\x9D\u20ACz\n"), std::string::npos) << r.out;
}

TEST_F(CardWriterTest, VersionComesFromTheProject) {
    const WriterRun r = writer({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "tilvaro-card 6.0\n");
    const WriterRun p = run(binaryPath("tilvaro", TILVARO_PLAYER), {"--version"}, logs);
    EXPECT_EQ(p.exitCode, 0) << p.err;
    EXPECT_EQ(p.out, "Tilvaro Lite 6.0\n");
}

TEST_F(CardWriterTest, PhotoIsTurnedAndFittedAndTheWriterSaysSo) {
    dir.write("portrait.jpg", makePhoto("orient6", 300, 400));
    const WriterRun r = writer({"--player", dir.path("player"), "--picture", dir.path("portrait.jpg"),
                                "--fit", "200x200", "-o", dir.path("card")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(
        r.out.substr(0, r.out.find('\n')),
        "scaled 400 \u00D7 300 to 148 \u00D7 200, turned 90\u00B0, written as a JPEG of quality 92 (4:4:4)");

    const WriterRun same = writer(
        {"--player", dir.path("player"), "--picture", dir.path("picture.jpg"), "-o", dir.path("card")});
    ASSERT_EQ(same.exitCode, 0) << same.err;
    EXPECT_NE(same.out.find("picture 560 \u00D7 420 appended as it is"), std::string::npos) << same.out;

    // A picture too narrow for the game window is enlarged to a size that divides by the board.
    dir.write("small.jpg", makePhoto("rgb", 80, 60));
    const WriterRun enlarged = writer({"--player", dir.path("player"), "--picture", dir.path("small.jpg"),
                                       "--cols", "5", "-o", dir.path("card")});
    ASSERT_EQ(enlarged.exitCode, 0) << enlarged.err;
    EXPECT_EQ(enlarged.err, "");
    EXPECT_EQ(
        enlarged.out.substr(0, enlarged.out.find('\n')),
        "enlarged 80 \u00D7 60 to 525 \u00D7 392 so that the game window shows its menus and status bar "
        "whole, written as a JPEG of quality 92 (4:4:4)");

    const WriterRun tiles = writer({"--player", dir.path("player"), "--picture", dir.path("small.jpg"),
                                    "--cols", "5", "--no-fit", "-o", dir.path("card")});
    EXPECT_EQ(tiles.exitCode, 0);
    EXPECT_NE(tiles.err.find("warning: tiles of 16 \u00D7 15 pixels are smaller than 24"), std::string::npos)
        << tiles.err;
}

TEST_F(CardWriterTest, SpecialFilesAreNeitherReadNorReplaced) {
    ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0600), 0);
    const auto before = dir.names();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {"endless device as picture",
         {"--picture", "/dev/zero", "-o", dir.path("card")},
         "not a regular file"},
        {"FIFO as tune", {"--tune", dir.path("fifo"), "-o", dir.path("card")}, "not a regular file"},
        {"FIFO as player", {"--player", dir.path("fifo"), "-o", dir.path("card")}, "not a regular file"},
        {"device as output", {"-o", "/dev/null"}, "not a regular file"},
        {"FIFO as output", {"-o", dir.path("fifo")}, "not a regular file"},
        {"folder as output", {"-o", dir.root.string()}, "is a folder"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--player", dir.path("player")};
        if (std::string(c.name) == "FIFO as player")
            args.clear();
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto started = std::chrono::steady_clock::now();
        const WriterRun r = writer(args);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << c.name;
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(dir.names(), before) << c.name;
    }
    struct stat st {};
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// The one entry of a zip archive the writer made: its name and whether it is flagged UTF-8.
struct ZipEntryName {
    std::string name;
    bool utf8 = false;
};

std::optional<ZipEntryName> zipEntryName(const std::vector<uint8_t>& zip) {
    static const uint8_t central[] = {'P', 'K', 1, 2};
    const auto at = std::search(zip.begin(), zip.end(), std::begin(central), std::end(central));
    if (zip.end() - at < 46)
        return std::nullopt;
    const auto header = static_cast<std::size_t>(at - zip.begin());
    const std::size_t length = zip[header + 28] | zip[header + 29] << 8;
    if (zip.size() - header - 46 < length)
        return std::nullopt;
    return ZipEntryName{std::string(zip.begin() + static_cast<std::ptrdiff_t>(header + 46),
                                    zip.begin() + static_cast<std::ptrdiff_t>(header + 46 + length)),
                        ((zip[header + 8] | zip[header + 9] << 8) & 0x0800) != 0};
}

TEST_F(CardWriterTest, AZippedCardHasANameEverySystemUnpacks) {
    struct Case {
        std::string output;  // -o
        std::string archive; // the file written
        std::string entry;
        bool utf8;
    };
    const Case cases[] = {
        {"card", "card.zip", "card", false},
        {"Gr\u00FC\u00DFe", "Gr\u00FC\u00DFe.zip", "Gr\u00FC\u00DFe", true},
        {"lat\xE9in1", "lat\xE9in1.zip", "lat\xE9in1", false},
        {"..", "...zip", "card", false},
        {".", "..zip", "card", false},
        {"back\\slash", "back\\slash.zip", "back_slash", false},
        {"a:b*c?\"<>|\x01.zip", "a:b*c?\"<>|\x01.zip", "a_b_c______", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        const WriterRun r = writer({"--player", dir.path("player"), "--zip", "-o", dir.path(c.output)});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto entry = zipEntryName(readBytes(dir.path(c.archive)));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->name, c.entry);
        EXPECT_EQ(entry->utf8, c.utf8);
        EXPECT_NE(r.out.find("the card '" + c.entry + "' in a zip archive"), std::string::npos) << r.out;
    }
}

// "photo.jpg.exe" shows as "photo.jpg" where Explorer hides extensions: a program dressed as a
// picture, which is how malicious attachments look. Such an ending is dropped, and the writer says so.
TEST_F(CardWriterTest, AWindowsCardNeverPassesForAPictureOrADocument) {
    struct Case {
        std::vector<std::string> options;
        const char* written;
        const char* entry; // in the archive, for --zip
        const char* dropped;
    };
    const Case cases[] = {
        {{"-o", "photo.jpg"}, "photo.exe", nullptr, ".jpg"},
        {{"-o", "Holiday.JPEG.exe"}, "Holiday.exe", nullptr, ".JPEG"},
        {{"-o", "letter.pdf"}, "letter.exe", nullptr, ".pdf"},
        {{"-o", "twice.png.jpg"}, "twice.exe", nullptr, ".png.jpg"},
        {{"--zip", "-o", "tune.mid"}, "tune.mid.zip", "tune.exe", ".mid"},
        {{"-o", "birthday.card"}, "birthday.card.exe", nullptr, nullptr},
        {{"-o", "v1.2"}, "v1.2.exe", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        std::vector<std::string> args{"--for", "windows", "--player", dir.path("player")};
        for (const std::string& option : c.options)
            args.push_back(option == c.options.back() ? dir.path(option) : option);
        const WriterRun r = writer(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(std::filesystem::exists(dir.path(c.written))) << r.out;
        if (c.entry) {
            const auto entry = zipEntryName(readBytes(dir.path(c.written)));
            ASSERT_TRUE(entry);
            EXPECT_EQ(entry->name, c.entry);
        }
        const std::string note =
            std::string("dropped '") + (c.dropped ? c.dropped : "") + "' from the card's name";
        EXPECT_EQ(r.out.find(note) != std::string::npos, c.dropped != nullptr) << r.out;
        std::filesystem::remove(dir.path(c.written));
    }
}

TEST_F(CardWriterTest, HelpShowsTheDefaults) {
    const WriterRun r = writer({"--help"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const char* text : {"--cols N", "(default: 4)", "(default: 1)", "#808080", "--show CARD",
                             "a JPEG, PNG, HEIC, WebP, GIF, TIFF or BMP picture"})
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
