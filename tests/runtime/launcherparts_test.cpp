// The portable card's launcher, its pure pieces: the runtime's SHA-256, the quick hash its cache
// manifest keeps, the manifest's lines, and the free-space sums fed by a card's declared size.
extern "C" {
#include "launcher/quickhash.h"
#include "launcher/runtimemanifest.h"
#include "launcher/sha256.h"
#include "launcher/unpackroom.h"
}

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Feeds fixed inputs to the launcher's C routines and compares the results with known answers. The
// hashes are checked against published vectors, manifest lines are written and parsed back or
// refused, and the space sums are pushed past 64 bits. sha256Of runs the init, update, final and
// hex steps in that order; a piece of 0 hashes the message in one update, any other value splits
// it. The one state shared between tests is the global sha256AllowHardware, which the SHA-256 test
// changes and sets again at its end.
std::string sha256Of(const std::string& message, size_t piece = 0) {
    Sha256 sha;
    sha256Init(&sha);
    if (piece == 0)
        sha256Update(&sha, message.data(), message.size());
    else
        for (size_t at = 0; at < message.size(); at += piece)
            sha256Update(&sha, message.data() + at, std::min(piece, message.size() - at));
    unsigned char digest[SHA256_DIGEST_SIZE];
    char hex[2 * SHA256_DIGEST_SIZE + 1];
    sha256Final(&sha, digest);
    sha256Hex(digest, hex);
    return hex;
}

TEST(Sha256, KnownAnswers) {
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        // Around the padding's edges: the length fits in the last block, just does not, fills it.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // The processor's SHA extensions where it has them, and the portable rounds everywhere.
    for (int hardware : {0, sha256HardwareAvailable()}) {
        // Selects the implementation for the hashes below. On a processor without the extensions
        // both passes carry 0 and the portable rounds simply run twice.
        sha256AllowHardware = hardware;
        for (const auto& c : cases) {
            EXPECT_EQ(sha256Of(c.message), c.digest) << c.message.size() << " bytes, hardware " << hardware;
            // The launcher hashes the runtime in the pieces it reads, which end anywhere.
            for (size_t piece : {1, 7, 63, 64, 65, 131072})
                EXPECT_EQ(sha256Of(c.message, piece), c.digest)
                    << c.message.size() << " bytes in pieces of " << piece << ", hardware " << hardware;
        }
    }
    // The switch is global, so leaving it at 0 would keep later hashing in this process on the
    // portable rounds.
    sha256AllowHardware = 1;
}

// Launchers of other cards read the same cache, so the quick hash is XXH64 and never changes.
TEST(QuickHash, KnownAnswers) {
    struct Case {
        const char* data;
        uint64_t seed, hash;
    };
    // XXH64 works in stripes of 32 bytes and treats shorter input separately. The last two inputs,
    // 39 and 33 bytes long, reach the stripe path, and the 33-byte one leaves a tail of a single
    // byte. The two "abc" rows show that the seed matters.
    const Case cases[] = {
        {"", 0, 0xef46db3751d8e999ull},
        {"a", 0, 0xd24ec4f1a98c6e5bull},
        {"abc", 0, 0x44bc2cf5ad770999ull},
        {"abc", 1, 0xbea9ca8199328908ull},
        {"Nobody inspects the spammish repetition", 0, 0xfbcea83c8a378bf1ull},
        {"0123456789abcdef0123456789abcdef!", 1, 0x72494c093cf3c86eull},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quickHash(c.data, std::strlen(c.data), c.seed), c.hash) << '"' << c.data << "\" seed " << c.seed;
}

ManifestEntry entry(char kind, uint64_t size, uint64_t hash, const char* name) {
    ManifestEntry e{};
    e.kind = kind;
    e.size = size;
    e.hash = hash;
    std::snprintf(e.name, sizeof e.name, "%s", name);
    return e;
}

TEST(RuntimeManifest, LinesReadBackAsWritten) {
    // The extremes of each field: a folder with zero size and hash, the largest 64-bit values, a
    // name with a space in it, which works because the name comes last and takes the rest of the
    // line, and a name of the greatest length.
    const ManifestEntry entries[] = {
        entry(MANIFEST_FOLDER, 0, 0, "plugins/platforms"),
        entry(MANIFEST_EXECUTABLE, 1234567, 0x0123456789abcdefull, "tilvaro"),
        entry(MANIFEST_FILE, UINT64_MAX, UINT64_MAX, "share/fonts/Liberation Sans.ttf"),
        entry(MANIFEST_FILE, 0, 0xef46db3751d8e999ull, std::string(RUNTIME_NAME_MAX, 'n').c_str()),
    };
    for (const auto& e : entries) {
        // Beside the name a line needs at most 41 bytes: the kind, 20 digits of size, 16 of hash,
        // three spaces and the newline. The extra 64 cover that.
        char line[RUNTIME_NAME_MAX + 64];
        const size_t length = formatManifestLine(&e, line, sizeof line);
        ASSERT_GT(length, 0u) << e.name;
        ASSERT_EQ(line[length - 1], '\n');
        ManifestEntry back{};
        // The writer counts the newline in its length but the parser wants the line without it,
        // hence length - 1.
        ASSERT_EQ(parseManifestLine(line, length - 1, &back), 0) << line;
        EXPECT_EQ(back.kind, e.kind);
        EXPECT_EQ(back.size, e.size);
        EXPECT_EQ(back.hash, e.hash);
        EXPECT_STREQ(back.name, e.name);
    }
    // Kind, size and hash alone already take more than 16 bytes. A line that does not fit gives 0,
    // so a caller never gets part of one as a success.
    char small[16];
    const ManifestEntry tooLong = entry(MANIFEST_FILE, 1, 1, "lib/libQt6Core.so.6");
    EXPECT_EQ(formatManifestLine(&tooLong, small, sizeof small), 0u);
}

TEST(RuntimeManifest, DamagedLinesAreRefused) {
    const std::string hash = "0123456789abcdef";
    // Nearly all of these are a good line with one thing wrong. The size 18446744073709551616 is
    // 2^64, one more than fits, and 012 would be a second spelling of 12. A folder must have zero
    // size and zero hash. Names may not be absolute, climb with "..", or have empty or "." parts.
    const std::string refused[] = {
        "",
        "f",
        "f 12 " + hash,
        "f 12 " + hash + " ",
        "q 12 " + hash + " tilvaro",
        "f  12 " + hash + " tilvaro",
        "f -12 " + hash + " tilvaro",
        "f 012 " + hash + " tilvaro",
        "f 18446744073709551616 " + hash + " tilvaro",
        "f 12 0123456789ABCDEF tilvaro",
        "f 12 0123456789abcde tilvaro",
        "f 12 " + hash + "0 tilvaro",
        "d 12 0000000000000000 lib",
        "d 0 " + hash + " lib",
        "f 12 " + hash + " /etc/passwd",
        "f 12 " + hash + " ../escape",
        "f 12 " + hash + " lib/../../escape",
        "f 12 " + hash + " lib//libQt6Core.so.6",
        "f 12 " + hash + " lib/./libQt6Core.so.6",
        "f 12 " + hash + " lib/",
        "f 12 " + hash + " new\tline",
        "f 12 " + hash + " " + std::string(RUNTIME_NAME_MAX + 1, 'n'),
        "f 12 " + hash + " a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q",
        std::string("f 12 ") + hash + " nul" + std::string(1, '\0') + "byte",
    };
    for (const auto& line : refused) {
        ManifestEntry e{};
        EXPECT_NE(parseManifestLine(line.data(), line.size(), &e), 0) << '"' << line << '"';
    }
    // Sixteen parts are the deepest name accepted; the refused list has the same path with a
    // seventeenth.
    const std::string deepest = "f 12 " + hash + " a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p";
    ManifestEntry e{};
    EXPECT_EQ(parseManifestLine(deepest.data(), deepest.size(), &e), 0);
}

TEST(UnpackRoom, SumsNeverWrap) {
    struct Case {
        uint64_t unpacked, room;
    };
    // The room is the unpacked size plus an eighth of it plus 1 MiB: 47000000 gives 47000000 +
    // 5875000 + 1048576. When the sum passes 64 bits the answer stays at UINT64_MAX, so a huge
    // declared size asks for more than a disk has instead of very little.
    const Case cases[] = {
        {0, 1u << 20},
        {47000000, 47000000 + 5875000 + (1u << 20)},
        {512ull << 20, (512ull << 20) + (64ull << 20) + (1u << 20)},
        // Would wrap to a few hundred kilobytes, which every disk has.
        {0xE38E38E38E38E390ull, UINT64_MAX},
        {UINT64_MAX - (1u << 20), UINT64_MAX},
        {UINT64_MAX, UINT64_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roomToUnpack(c.unpacked), c.room) << std::hex << c.unpacked;

    EXPECT_EQ(roomAvailable(1000, 4096), 4096000u);
    EXPECT_EQ(roomAvailable(0, 4096), 0u);
    EXPECT_EQ(roomAvailable(1000, 0), 0u);
    // UINT64_MAX / 4096 + 1 is 2^52, and times 4096 that is 2^64, which would wrap to 0 and make
    // an enormous disk look full. The product is held at UINT64_MAX instead.
    EXPECT_EQ(roomAvailable(UINT64_MAX / 4096 + 1, 4096), UINT64_MAX);
    EXPECT_EQ(roomAvailable(UINT64_MAX, UINT64_MAX), UINT64_MAX);
}

}  // namespace
