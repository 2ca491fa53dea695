// Checking a tune before it is played: the file's size, its header and every event of every track.
#include "sound/tunecheck.h"

#include "game/mediaplayer.h"

#include <cstdint>
#include <cstring>
#include <fstream>

namespace {

// No card carries a tune this large; a bigger file is damaged, not music.
constexpr std::streamoff kLargestTune = 64 * 1024 * 1024;

uint32_t bigEndian(const unsigned char* p, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | p[i];
    return value;
}

// Walks one track's events inside [pos, end), counting the notes that sound.
bool checkTrack(const unsigned char* p, size_t pos, size_t end, size_t& notes) {
    auto readNumber = [&](uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (pos >= end)
                return false;
            const unsigned char byte = p[pos++];
            value = (value << 7) | (byte & 0x7F);
            if (!(byte & 0x80))
                return true;
        }
        return false;
    };
    unsigned runningStatus = 0;
    while (pos < end) {
        uint32_t delta = 0;
        if (!readNumber(delta) || pos >= end)
            return false;
        unsigned status = p[pos];
        if (status & 0x80)
            ++pos;
        else if (runningStatus != 0)
            status = runningStatus;
        else
            return false;

        if (status == 0xFF) {
            if (pos >= end)
                return false;
            const unsigned type = p[pos++];
            uint32_t length = 0;
            if (!readNumber(length) || length > end - pos)
                return false;
            pos += length;
            if (type == 0x2F)
                return true;
        } else if (status == 0xF0 || status == 0xF7) {
            uint32_t length = 0;
            if (!readNumber(length) || length > end - pos)
                return false;
            pos += length;
        } else if (status >= 0xF0) {
            return false;
        } else {
            runningStatus = status;
            const unsigned kind = status & 0xF0;
            const size_t count = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            if (end - pos < count)
                return false;
            for (size_t i = 0; i < count; ++i)
                if (p[pos + i] & 0x80)
                    return false;
            if (kind == 0x90 && p[pos + 1] > 0)
                ++notes;
            pos += count;
        }
    }
    return true;
}

} // namespace

std::string checkStandardMidiFile(const std::vector<char>& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    if (size < 14 || std::memcmp(p, "MThd", 4) != 0)
        return "not a Standard MIDI File";
    const uint32_t headerLength = bigEndian(p + 4, 4);
    const uint32_t format = bigEndian(p + 8, 2);
    const uint32_t tracks = bigEndian(p + 10, 2);
    const uint32_t division = bigEndian(p + 12, 2);
    if (headerLength < 6 || headerLength > size - 8 || format > 2 || tracks == 0 || division == 0)
        return "the tune's header is damaged";

    size_t pos = 8 + headerLength;
    uint32_t found = 0;
    size_t notes = 0;
    while (found < tracks) {
        if (size - pos < 8)
            return "the tune is cut short";
        const uint32_t length = bigEndian(p + pos + 4, 4);
        if (length > size - pos - 8)
            return "the tune is cut short";
        const size_t start = pos + 8;
        // Chunks of other kinds are skipped, as MIDI readers must.
        if (std::memcmp(p + pos, "MTrk", 4) == 0) {
            ++found;
            if (!checkTrack(p, start, start + length, notes))
                return "a track of the tune is damaged";
        }
        pos = start + length;
    }
    if (notes == 0)
        return "the tune has no notes";
    return {};
}

std::vector<char> readCheckedTune(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (path.empty() || !in)
        throw MediaError("Cannot open the tune \"" + path + "\"");
    const std::streamoff size = in.tellg();
    if (size < 0)
        throw MediaError("Cannot read the tune \"" + path + "\"");
    if (size > kLargestTune)
        throw MediaError("The tune \"" + path + "\" is too large");
    std::vector<char> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(bytes.data(), size))
        throw MediaError("Cannot read the tune \"" + path + "\"");
    // Checked here rather than by FluidSynth, so that opening a tune on the window's thread never
    // waits for the synthesizer's library to load.
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "MThd", 4) != 0)
        throw MediaError("\"" + path + "\" is not a MIDI file");
    if (auto reason = checkStandardMidiFile(bytes); !reason.empty())
        throw MediaError("\"" + path + "\": " + reason);
    return bytes;
}
