// Writes the demo card's tune: a cheerful waltz on piano over a plucked bass, as a Standard MIDI File.
#include "commandline.h"
#include "bytebuffer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns a length in seconds into a bar count, builds the whole MIDI file in memory and writes it
// out in one go. The bar table holds pitches and beat counts; tune() walks it, converts beats to
// absolute ticks and files the events into three tracks. A track sorts its events and converts
// absolute ticks to deltas when it is written, so voices need not be added in time order. Writing
// appends the end marker, so it comes after the last added event and once per track.
constexpr int TicksPerBeat = 480;
constexpr int BeatsPerBar = 3;
constexpr int TicksPerBar = TicksPerBeat * BeatsPerBar;
constexpr uint32_t MicrosecondsPerBeat = 416667; // 144 beats a minute: a bar lasts 1.25 s
// The product is taken in integers first: 3 * 416667 = 1250001 microseconds, or 1.250001 s.
constexpr double SecondsPerBar = BeatsPerBar * MicrosecondsPerBeat / 1e6;
constexpr int MaxSeconds = 3600;

struct Note {
    int pitch;
    int beats;
};

struct Chord {
    int bass;
    int tones[3];
};

// MIDI note numbers, 60 being middle C. The bass notes lie below the chord tones, and D7 holds an
// F sharp (54) that the melody echoes as 78.
constexpr Chord C{36, {52, 55, 60}}, F{41, {53, 57, 60}}, G{43, {50, 55, 59}}, G7{43, {53, 55, 59}},
    D7{38, {54, 57, 60}};

// The melody's beats must add up to BeatsPerBar: tune() places notes by running total, so a longer
// bar would sound into the next one.
struct Bar {
    Chord chord;
    std::vector<Note> melody;
};

// Sixteen bars in C major; the last one, the home chord, also closes tunes of any other length.
const std::vector<Bar>& waltz() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<Bar> bars{
        {C, {{72, 1}, {76, 1}, {79, 1}}}, {C, {{84, 2}, {79, 1}}},
        {F, {{81, 1}, {79, 1}, {77, 1}}}, {C, {{76, 2}, {72, 1}}},
        {G, {{74, 1}, {76, 1}, {77, 1}}}, {G7, {{79, 2}, {77, 1}}},
        {C, {{76, 1}, {74, 1}, {72, 1}}}, {G, {{74, 3}}},
        {C, {{72, 1}, {76, 1}, {79, 1}}}, {C, {{84, 2}, {83, 1}}},
        {F, {{81, 1}, {84, 1}, {81, 1}}}, {C, {{79, 2}, {76, 1}}},
        {F, {{77, 1}, {81, 1}, {77, 1}}}, {D7, {{74, 1}, {78, 1}, {81, 1}}},
        {G7, {{79, 2}, {74, 1}}},         {C, {{72, 3}}},
    };
    return bars;
}

struct Event {
    uint32_t tick;
    int order; // at one tick: note-offs first, so a repeated pitch is struck again cleanly
    std::vector<uint8_t> bytes;
};

class Track {
public:
    void add(uint32_t tick, std::vector<uint8_t> bytes, int order = 1) {
        events_.push_back({tick, order, std::move(bytes)});
    }

    void note(int channel, int pitch, int velocity, uint32_t start, uint32_t length) {
        // Status bytes carry the message kind in the high four bits and the channel in the low
        // four, so channel must be 0 to 15.
        add(start, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(pitch),
                    static_cast<uint8_t>(velocity)});
        add(start + length, {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(pitch), 0}, 0);
    }

    void meta(uint32_t tick, uint8_t type, std::vector<uint8_t> data) {
        // The length field is a variable-length number written here as one byte, which holds for
        // data of up to 127 bytes.
        std::vector<uint8_t> bytes{0xFF, type, static_cast<uint8_t>(data.size())};
        bytes.insert(bytes.end(), data.begin(), data.end());
        add(tick, std::move(bytes));
    }

    void writeTo(ByteBuffer& out, uint32_t endTick) {
        // The sort is stable, so events with equal tick and order keep the order they were added
        // in: at tick 0 the instrument and volume settings stay ahead of the notes.
        std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
            return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
        });
        // End of track, added after the sort so that it stays last. endTick must not lie before
        // the last event, or the unsigned delta below would wrap.
        meta(endTick, 0x2F, {});
        out.tag("MTrk");
        size_t lengthAt = out.size();
        // Placeholder for the length, patched once the events are written; the count leaves out
        // the tag and these four bytes.
        out.be32(0);
        uint32_t now = 0;
        for (const Event& e : events_) {
            writeVarLen(out, e.tick - now);
            now = e.tick;
            out.append(e.bytes);
        }
        out.patchBe32(lengthAt, static_cast<uint32_t>(out.size() - lengthAt - 4));
    }

private:
    static void writeVarLen(ByteBuffer& out, uint32_t value) {
        // Seven bits per group, so 32 bits need at most five. The groups are collected lowest
        // first and written highest first, with the top bit set on all but the last: 480 becomes
        // 0x83 0x60. Zero still yields one byte, because the loop body runs before the test.
        uint8_t groups[5];
        int n = 0;
        do {
            groups[n++] = value & 0x7F;
            value >>= 7;
        } while (value);
        while (n-- > 0)
            out.u8(static_cast<uint8_t>(groups[n] | (n > 0 ? 0x80 : 0)));
    }

    std::vector<Event> events_;
};

std::vector<uint8_t> text(const char* s) {
    return std::vector<uint8_t>(s, s + std::strlen(s));
}

std::vector<uint8_t> tune(int barCount) {
    constexpr int Melody = 0, Chords = 1, Bass = 2;
    Track conductor, melody, accompaniment;
    conductor.meta(0, 0x03, text("Tilvaro waltz"));
    // 3/4 time: the denominator is stored as a power of two, 2 for quarters. Then 24 MIDI clocks
    // per metronome click and 8 thirty-second notes per quarter.
    conductor.meta(0, 0x58, {3, 2, 24, 8});
    // The tempo is a 24-bit big-endian number of microseconds per quarter: 416667 gives 06 5B 9B.
    conductor.meta(0, 0x51,
                   {static_cast<uint8_t>(MicrosecondsPerBeat >> 16),
                    static_cast<uint8_t>(MicrosecondsPerBeat >> 8),
                    static_cast<uint8_t>(MicrosecondsPerBeat)});

    melody.add(0, {0xC0 | Melody, 0});        // acoustic grand piano
    melody.add(0, {0xB0 | Melody, 7, 110});   // volume
    accompaniment.add(0, {0xC0 | Chords, 0}); // acoustic grand piano
    accompaniment.add(0, {0xB0 | Chords, 7, 80});
    accompaniment.add(0, {0xC0 | Bass, 32}); // acoustic bass
    accompaniment.add(0, {0xB0 | Bass, 7, 100});

    const std::vector<Bar>& bars = waltz();
    for (int i = 0; i < barCount; ++i) {
        bool last = i == barCount - 1;
        // The table repeats from its start after 16 bars, but the final bar is the home chord
        // wherever the tune stops: with 18 bars, bar 16 replays the first entry and bar 17 takes
        // the last.
        const Bar& bar = last ? bars.back() : bars[i % bars.size()];
        uint32_t start = static_cast<uint32_t>(i) * TicksPerBar;

        uint32_t at = start;
        for (size_t n = 0; n < bar.melody.size(); ++n) {
            uint32_t length = bar.melody[n].beats * TicksPerBeat;
            // Sounding for nine tenths of the length leaves a gap before the next note: one beat
            // lasts 432 of its 480 ticks. The first note of a bar is struck harder to mark the
            // waltz accent.
            melody.note(Melody, bar.melody[n].pitch, n == 0 ? 108 : 92, at, length * 9 / 10);
            at += length;
        }
        if (last) {
            // Bass and chord are held together through the closing bar and released 60 ticks
            // before the end of the track.
            accompaniment.note(Bass, bar.chord.bass, 96, start, TicksPerBar - 60);
            for (int tone : bar.chord.tones)
                accompaniment.note(Chords, tone, 64, start, TicksPerBar - 60);
            continue;
        }
        // Oom-pah-pah: the bass on the first beat, short chords on the second and third.
        accompaniment.note(Bass, bar.chord.bass, 96, start, TicksPerBeat * 9 / 10);
        for (int beat = 1; beat < BeatsPerBar; ++beat)
            for (int tone : bar.chord.tones)
                accompaniment.note(Chords, tone, beat == 1 ? 62 : 56, start + beat * TicksPerBeat,
                                   TicksPerBeat / 2);
    }

    uint32_t end = static_cast<uint32_t>(barCount) * TicksPerBar;
    ByteBuffer out;
    out.tag("MThd");
    out.be32(6);
    out.be16(1); // simultaneous tracks
    // Must match the number of writeTo() calls below.
    out.be16(3);
    out.be16(TicksPerBeat);
    conductor.writeTo(out, end);
    melody.writeTo(out, end);
    accompaniment.writeTo(out, end);
    return std::move(out.bytes());
}

int usage(const char* program, const char* problem) {
    std::fprintf(stderr, "%s: %s\nusage: %s OUT.mid [--seconds N]\n", program, problem, program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const char* program = argv[0];
    if (auto done = answerHelpOrRefuse(argc, argv, "OUT.mid [--seconds N]", {"--seconds"}))
        return *done;
    // Three means an option without its value, or a stray argument, so it is refused too.
    if (argc != 2 && argc != 4)
        return usage(program, "wrong number of arguments");
    int seconds = 20;
    if (argc == 4) {
        const char* value = argv[3];
        const char* end = value + std::strlen(value);
        // Parsing must consume the whole argument, so "20s" is refused because ptr stops before
        // end.
        auto [ptr, ec] = std::from_chars(value, end, seconds);
        if (std::strcmp(argv[2], "--seconds") != 0 || ec != std::errc() || ptr != end || ptr == value ||
            seconds < 1 || seconds > MaxSeconds)
            return usage(program, "the length is given as --seconds N, N from 1 to 3600");
    }
    // Whole bars only, as close to the asked length as they come, and at least two so the tune can close.
    int bars = std::max(2, static_cast<int>(seconds / SecondsPerBar + 0.5));
    std::string error;
    if (!writeFile(argv[1], tune(bars), error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    return 0;
}
