// The files around a card: the player recognised by its mark, and the pending card file that
// no interruption leaves behind.
#include "card/playermark.h"
#include "cardmaking/pendingfile.h"
#include "cardmaking/playerfile.h"
#include "scratchdir.h"

#include <csignal>
#include <cstring>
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

// A Windows program in the shape the linker writes one: DOS header, PE signature, COFF header, a PE32+
// optional header, the section table, then each section's raw data in 512-byte blocks.
struct PeSection {
    std::string name;
    std::vector<uint8_t> data;
    uint32_t virtualSize = 0; // 0: the data's size
};

std::vector<uint8_t> windowsProgram(const std::vector<PeSection>& sections, uint16_t machine = 0x8664,
                                    uint16_t magic = 0x20B) {
    std::vector<uint8_t> out(64, 0);
    const auto put = [&out](std::size_t at, uint64_t value, int bytes) {
        if (out.size() < at + bytes)
            out.resize(at + bytes, 0);
        for (int i = 0; i < bytes; ++i)
            out[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    out[0] = 'M';
    out[1] = 'Z';
    put(0x3C, 64, 4);
    const std::size_t coff = 64 + 4;
    put(64, 0x00004550, 4); // "PE\0\0"
    put(coff, machine, 2);
    put(coff + 2, sections.size(), 2);
    const std::size_t optionalSize = 240;
    put(coff + 16, optionalSize, 2);
    put(coff + 20, magic, 2);
    const std::size_t table = coff + 20 + optionalSize;
    std::size_t raw = 512;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const PeSection& s = sections[i];
        const std::size_t header = table + i * 40;
        put(header + 39, 0, 1);
        std::copy(s.name.begin(), s.name.end(), out.begin() + static_cast<std::ptrdiff_t>(header));
        put(header + 8, s.virtualSize != 0 ? s.virtualSize : s.data.size(), 4);
        const std::size_t rawSize = (s.data.size() + 511) / 512 * 512;
        put(header + 16, rawSize, 4);
        put(header + 20, raw, 4);
        put(raw + rawSize - 1, 0, 1);
        std::copy(s.data.begin(), s.data.end(), out.begin() + static_cast<std::ptrdiff_t>(raw));
        raw += rawSize;
    }
    out.resize(std::max(out.size(), raw), 0);
    return out;
}

std::vector<uint8_t> noteBytes(uint32_t cardLayout = kPlayerCardLayout) {
    PlayerNote note;
    note.cardLayout = cardLayout;
    std::vector<uint8_t> bytes(sizeof note);
    std::memcpy(bytes.data(), &note, sizeof note);
    return bytes;
}

TEST(PlayerFile, AWindowsPlayerIsKnownByItsSection) {
    ScratchDir dir;
    const PeSection code{".text", std::vector<uint8_t>(3000, 0xC3)};
    const PeSection mark{".tilvaro", noteBytes()};
    const std::vector<uint8_t> player = windowsProgram({code, mark});
    const PlayerCheck real = checkFile(dir.write("tilvaro.exe", player));
    ASSERT_FALSE(real.refusal) << *real.refusal;
    EXPECT_EQ(real.executableEnd, player.size());
    // With a card after it, the program still ends where its last section does.
    auto card = player;
    card.resize(card.size() + 5000, 0x5A);
    const PlayerCheck withCard = checkFile(dir.write("card.exe", card));
    ASSERT_FALSE(withCard.refusal);
    EXPECT_EQ(withCard.executableEnd, player.size());

    auto damaged = noteBytes();
    damaged[12] = 'X';
    auto pastEnd = player;
    pastEnd.resize(pastEnd.size() - 512);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    };
    const Case cases[] = {
        {"no mark", windowsProgram({code}), "without the Tilvaro player's mark"},
        {"the mark's name damaged", windowsProgram({code, {".tilvaro", damaged}}),
         "without the Tilvaro player's mark"},
        {"a mark for another card layout", windowsProgram({code, {".tilvaro", noteBytes(2)}}),
         "another card layout"},
        {"the mark's section cut short", windowsProgram({code, {".tilvaro", noteBytes(), 12}}),
         "damaged Tilvaro mark"},
        {"a 32-bit program", windowsProgram({code, mark}, 0x14C, 0x10B), "not a 64-bit x86 Windows program"},
        {"an ARM program", windowsProgram({code, mark}, 0xAA64), "not a 64-bit x86 Windows program"},
        {"the last section cut off", pastEnd, "reach past its end"},
        {"only the DOS header", {player.begin(), player.begin() + 64}, "no PE header"},
        {"the section table cut off", {player.begin(), player.begin() + 400}, "section headers"},
    };
    for (const auto& c : cases) {
        const PlayerCheck check = checkFile(dir.write("program.exe", c.bytes));
        ASSERT_TRUE(check.refusal) << c.name;
        EXPECT_NE(check.refusal->find(c.says), std::string::npos) << c.name << ": " << *check.refusal;
    }

    // The Windows player this build made, when the cross compiler was there to make it.
    const std::string built = binary("tilvaro.exe", "");
    if (!built.empty() && std::filesystem::exists(built)) {
        const PlayerCheck check = checkFile(built);
        ASSERT_FALSE(check.refusal) << *check.refusal;
        EXPECT_EQ(check.executableEnd, std::filesystem::file_size(built));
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

TEST(PendingFile, NamesUpToTheLongestAFolderHoldsAreWritten) {
    ScratchDir dir;
    for (const std::size_t length : {std::size_t{1}, std::size_t{247}, std::size_t{248}, std::size_t{255}}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'c');
        PendingFile card;
        ASSERT_FALSE(card.create(dir.path(name)));
        EXPECT_EQ(card.path().substr(0, dir.root.string().size() + 2), dir.root.string() + "/.");
        ASSERT_FALSE(card.commit());
        EXPECT_TRUE(std::filesystem::is_regular_file(dir.path(name)));
        std::filesystem::remove(dir.path(name));
    }
    PendingFile tooLong;
    const auto refusal = tooLong.create(dir.path(std::string(256, 'c')));
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("File name too long"), std::string::npos) << *refusal;
    EXPECT_TRUE(dir.names().empty());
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
