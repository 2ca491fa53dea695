// Small ELF64 and PE32+ readers: the section headers, their names, and the player's note among them.
#include "cardmaking/playerfile.h"

#include "card/playermark.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t SHT_NOTE_TYPE = 7;
constexpr uint32_t SHT_NOBITS_TYPE = 8;
// Far above any real executable's sections and name table; keeps a forged header from costing memory.
constexpr uint64_t maxSections = 4096;
constexpr uint64_t maxNameTable = 1 << 20;

bool readAt(int fd, uint64_t at, std::size_t count, std::vector<uint8_t>& out) {
    out.assign(count, 0);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, out.data() + got, count - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

uint64_t le(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

PlayerCheck refuse(const std::string& why) {
    PlayerCheck c;
    c.refusal = why;
    return c;
}

enum class Mark { Absent, Ours, OtherLayout };

// The note as the player writes it (card/playermark.h), in its 24 bytes.
Mark readMark(const std::vector<uint8_t>& note) {
    const PlayerNote expected;
    const bool marked = le(&note[0], 4) == expected.nameSize && le(&note[4], 4) == expected.descriptionSize &&
                        le(&note[8], 4) == kPlayerNoteType && std::memcmp(&note[12], kPlayerNoteName, 8) == 0;
    if (!marked)
        return Mark::Absent;
    return le(&note[20], 4) == kPlayerCardLayout ? Mark::Ours : Mark::OtherLayout;
}

// A Windows program: the DOS stub's pointer to the PE header, the COFF header, and a section table
// in which the player's mark has a section of its own.
PlayerCheck checkWindowsPlayer(int fd, uint64_t fileSize) {
    constexpr uint64_t kCoffHeader = 20;
    constexpr uint64_t kSectionHeader = 40;
    constexpr uint64_t kMaxPeSections = 96; // the Windows loader's own limit
    std::vector<uint8_t> dos;
    if (fileSize < 64 || !readAt(fd, 0, 64, dos))
        return refuse("not a program (no PE header)");
    const uint64_t peAt = le(&dos[0x3C], 4);
    std::vector<uint8_t> pe;
    if (peAt > fileSize || fileSize - peAt < 4 + kCoffHeader + 2 ||
        !readAt(fd, peAt, 4 + kCoffHeader + 2, pe) || std::memcmp(pe.data(), "PE\0\0", 4) != 0)
        return refuse("not a program (no PE header)");
    const uint64_t machine = le(&pe[4], 2);
    const uint64_t count = le(&pe[6], 2);
    const uint64_t optionalSize = le(&pe[20], 2);
    const uint64_t magic = le(&pe[24], 2);
    if (machine != 0x8664 || magic != 0x20B)
        return refuse("not a 64-bit x86 Windows program");
    const uint64_t sectionsAt = peAt + 4 + kCoffHeader + optionalSize;
    if (count == 0 || count > kMaxPeSections || sectionsAt > fileSize ||
        count * kSectionHeader > fileSize - sectionsAt)
        return refuse("a program without readable section headers");
    std::vector<uint8_t> sections;
    if (!readAt(fd, sectionsAt, static_cast<std::size_t>(count * kSectionHeader), sections))
        return refuse("a program without readable section headers");

    uint64_t end = sectionsAt + count * kSectionHeader;
    Mark mark = Mark::Absent;
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* header = &sections[static_cast<std::size_t>(i * kSectionHeader)];
        const uint64_t virtualSize = le(header + 8, 4);
        const uint64_t rawSize = le(header + 16, 4);
        const uint64_t at = le(header + 20, 4);
        if (rawSize != 0) {
            if (at > fileSize || rawSize > fileSize - at)
                return refuse("a program whose sections reach past its end");
            end = std::max(end, at + rawSize);
        }
        // Section names fill eight bytes, padded with NULs when shorter.
        char name[9] = {};
        std::memcpy(name, header, 8);
        if (std::strcmp(name, kPlayerPeSection) != 0)
            continue;
        std::vector<uint8_t> note;
        if (virtualSize != sizeof(PlayerNote) || rawSize < sizeof(PlayerNote) ||
            !readAt(fd, at, sizeof(PlayerNote), note))
            return refuse("a program with a damaged Tilvaro mark");
        mark = readMark(note);
        if (mark == Mark::OtherLayout)
            return refuse("a Tilvaro player for another card layout");
    }
    if (mark != Mark::Ours)
        return refuse("a program without the Tilvaro player's mark");
    PlayerCheck c;
    c.executableEnd = end;
    return c;
}

} // namespace

PlayerCheck checkPlayerFile(int fd, uint64_t fileSize) {
    std::vector<uint8_t> header;
    if (fileSize >= 2 && readAt(fd, 0, 2, header) && header[0] == 'M' && header[1] == 'Z')
        return checkWindowsPlayer(fd, fileSize);
    if (fileSize < 64 || !readAt(fd, 0, 64, header) ||
        std::memcmp(header.data(),
                    "\x7F"
                    "ELF",
                    4) != 0)
        return refuse("not a program (no ELF header)");
    if (header[4] != 2 || header[5] != 1)
        return refuse("not a 64-bit little-endian program");
    const uint64_t sectionsAt = le(&header[0x28], 8);
    const uint64_t entrySize = le(&header[0x3A], 2);
    const uint64_t count = le(&header[0x3C], 2);
    const uint64_t namesIndex = le(&header[0x3E], 2);
    if (entrySize != 64 || count == 0 || count > maxSections || namesIndex >= count ||
        sectionsAt > fileSize || count * entrySize > fileSize - sectionsAt)
        return refuse("a program without readable section headers");
    std::vector<uint8_t> sections;
    if (!readAt(fd, sectionsAt, static_cast<std::size_t>(count * entrySize), sections))
        return refuse("a program without readable section headers");
    const auto field = [&](uint64_t index, std::size_t offset, int bytes) {
        return le(&sections[static_cast<std::size_t>(index * entrySize) + offset], bytes);
    };
    const uint64_t namesAt = field(namesIndex, 0x18, 8), namesSize = field(namesIndex, 0x20, 8);
    std::vector<uint8_t> names;
    if (namesSize == 0 || namesSize > maxNameTable || namesAt > fileSize || namesSize > fileSize - namesAt ||
        !readAt(fd, namesAt, static_cast<std::size_t>(namesSize), names))
        return refuse("a program without readable section names");

    uint64_t end = sectionsAt + count * entrySize;
    bool marked = false;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t nameAt = field(i, 0x00, 4), type = field(i, 0x04, 4);
        const uint64_t at = field(i, 0x18, 8), size = field(i, 0x20, 8);
        if (type != SHT_NOBITS_TYPE) {
            if (at > fileSize || size > fileSize - at)
                return refuse("a program whose sections reach past its end");
            end = std::max(end, at + size);
        }
        if (type != SHT_NOTE_TYPE || nameAt >= names.size())
            continue;
        const auto* name = reinterpret_cast<const char*>(names.data() + nameAt);
        if (strnlen(name, names.size() - nameAt) == names.size() - nameAt ||
            std::strcmp(name, kPlayerNoteSection) != 0)
            continue;
        std::vector<uint8_t> note;
        if (size != sizeof(PlayerNote) || !readAt(fd, at, sizeof(PlayerNote), note))
            return refuse("a program with a damaged Tilvaro mark");
        const Mark mark = readMark(note);
        if (mark == Mark::OtherLayout)
            return refuse("a Tilvaro player for another card layout");
        marked = mark == Mark::Ours;
    }
    if (!marked)
        return refuse("a program without the Tilvaro player's mark");
    PlayerCheck c;
    c.executableEnd = end;
    return c;
}
