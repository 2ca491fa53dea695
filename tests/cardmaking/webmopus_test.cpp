// A web card's tune stream read back as a browser reads it: the EBML walked element by element, every
// size inside its parent's, the track's settings found where a WebM reader looks for them, and the
// blocks decoded by libopus's own decoder. What is left after the codec delay and the last block's
// discard padding are the tune's samples, as many as went in and sounding as they did, so the
// page's loop has no gap and no click.
#include "cardmaking/webmopus.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <opus/opus.h>
#include <set>
#include <string>
#include <vector>

namespace {

// Two voices in two channels, loud enough to be heard through the codec's noise.
std::vector<int16_t> Chord(int64_t samples) {
    std::vector<int16_t> out(static_cast<std::size_t>(samples) * 2);
    for (int64_t n = 0; n < samples; ++n) {
        out[2 * n] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 440.0 * n / kOpusRate));
        out[2 * n + 1] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 659.25 * n / kOpusRate));
    }
    return out;
}

struct Element {
    uint32_t id = 0;
    std::vector<uint8_t> body;
    std::vector<Element> children; // for the elements that hold others
};

// The elements that hold others, among those a WebM audio file has.
const std::set<uint32_t> kMasters = {0x1A45DFA3, 0x18538067, 0x1549A966, 0x1654AE6B,
                                     0xAE,       0xE1,       0x1F43B675, 0xA0};

// An EBML variable-length integer at data[at]; an ID keeps its length marker, a size does not.
uint64_t ReadVint(const std::vector<uint8_t>& data, std::size_t& at, bool keepMarker) {
    if (at >= data.size() || data[at] == 0) {
        ADD_FAILURE() << "no variable-length integer at " << at;
        at = data.size();
        return 0;
    }
    const int length = std::countl_zero(data[at]) + 1;
    if (at + length > data.size()) {
        ADD_FAILURE() << "a variable-length integer at " << at << " runs past its parent";
        at = data.size();
        return 0;
    }
    uint64_t v = keepMarker ? data[at] : data[at] & (0xFF >> length);
    for (int i = 1; i < length; ++i)
        v = v << 8 | data[at + i];
    at += length;
    return v;
}

std::vector<Element> Parse(const std::vector<uint8_t>& data) {
    std::vector<Element> elements;
    std::size_t at = 0;
    while (at < data.size()) {
        Element e;
        e.id = static_cast<uint32_t>(ReadVint(data, at, true));
        const uint64_t size = ReadVint(data, at, false);
        if (size > data.size() - at) {
            ADD_FAILURE() << std::hex << "element " << e.id << " is larger than its parent";
            break;
        }
        e.body.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
                      data.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
        if (kMasters.count(e.id))
            e.children = Parse(e.body);
        elements.push_back(std::move(e));
    }
    return elements;
}

const Element& Only(const std::vector<Element>& elements, uint32_t id) {
    static const Element missing;
    int found = 0;
    const Element* only = &missing;
    for (const Element& e : elements)
        if (e.id == id) {
            only = &e;
            ++found;
        }
    EXPECT_EQ(found, 1) << std::hex << "element " << id;
    return *only;
}

uint64_t Unsigned(const Element& e) {
    uint64_t v = 0;
    for (const uint8_t b : e.body)
        v = v << 8 | b;
    return v;
}

int64_t Signed(const Element& e) {
    if (e.body.empty())
        return 0;
    const int shift = 64 - 8 * static_cast<int>(e.body.size());
    return static_cast<int64_t>(Unsigned(e) << shift) >> shift;
}

double Float(const Element& e) {
    EXPECT_EQ(e.body.size(), 8u);
    return std::bit_cast<double>(Unsigned(e));
}

std::string Text(const Element& e) {
    return std::string(e.body.begin(), e.body.end());
}

// Nanoseconds as samples, the ways readers take them: rounded, and cut to whole microseconds and then
// to whole samples. Both must agree, or some browser loses a sample.
int64_t SamplesIn(int64_t nanoseconds) {
    const auto rounded = static_cast<int64_t>(std::llround(nanoseconds * double{kOpusRate} / 1e9));
    const int64_t cut = nanoseconds / 1000 * kOpusRate / 1'000'000;
    EXPECT_EQ(rounded, cut) << nanoseconds << " ns";
    return rounded;
}

struct Read {
    int preSkip = -1;        // from the OpusHead
    int64_t codecDelay = -1; // samples
    int64_t codecDelayNanoseconds = -1;
    int64_t padding = 0;               // samples
    int64_t tick = 0;                  // nanoseconds
    double duration = -1;              // ticks
    std::vector<int64_t> blockTimes;   // ticks
    std::vector<int64_t> blockSamples; // as decoded
    std::vector<int16_t> samples;      // as the decoder gives them, the delay and the padding still in
};

Read ReadStream(const std::vector<uint8_t>& stream) {
    Read r;
    const std::vector<Element> top = Parse(stream);
    EXPECT_EQ(top.size(), 2u);
    const Element& ebml = Only(top, 0x1A45DFA3);
    EXPECT_EQ(Text(Only(ebml.children, 0x4282)), "webm");
    EXPECT_GE(Unsigned(Only(ebml.children, 0x4287)), 4u); // the version that has DiscardPadding

    const Element& segment = Only(top, 0x18538067);
    const Element& info = Only(segment.children, 0x1549A966);
    r.tick = static_cast<int64_t>(Unsigned(Only(info.children, 0x2AD7B1)));
    r.duration = Float(Only(info.children, 0x4489));

    const Element& track = Only(Only(segment.children, 0x1654AE6B).children, 0xAE);
    EXPECT_EQ(Unsigned(Only(track.children, 0xD7)), 1u);
    EXPECT_EQ(Unsigned(Only(track.children, 0x83)), 2u); // audio
    EXPECT_EQ(Text(Only(track.children, 0x86)), "A_OPUS");
    const std::vector<uint8_t>& head = Only(track.children, 0x63A2).body;
    EXPECT_EQ(head.size(), 19u);
    if (head.size() < 19)
        return r;
    EXPECT_EQ(std::string(head.begin(), head.begin() + 8), "OpusHead");
    EXPECT_EQ(head[9], 2); // channels
    r.preSkip = head[10] | head[11] << 8;
    r.codecDelayNanoseconds = static_cast<int64_t>(Unsigned(Only(track.children, 0x56AA)));
    r.codecDelay = SamplesIn(r.codecDelayNanoseconds);
    EXPECT_EQ(Unsigned(Only(track.children, 0x56BB)), 80'000'000u);
    const Element& audio = Only(track.children, 0xE1);
    EXPECT_EQ(Float(Only(audio.children, 0xB5)), 48000.0);
    EXPECT_EQ(Unsigned(Only(audio.children, 0x9F)), 2u);

    int error = 0;
    std::unique_ptr<OpusDecoder, void (*)(OpusDecoder*)> decoder(opus_decoder_create(kOpusRate, 2, &error),
                                                                 opus_decoder_destroy);
    bool ended = false;
    for (const Element& cluster : segment.children) {
        if (cluster.id != 0x1F43B675)
            continue;
        const auto clusterTime = static_cast<int64_t>(Unsigned(Only(cluster.children, 0xE7)));
        for (const Element& child : cluster.children) {
            if (child.id != 0xA3 && child.id != 0xA0)
                continue;
            EXPECT_FALSE(ended) << "a block after the one that discards padding";
            const std::vector<uint8_t>& block =
                child.id == 0xA3 ? child.body : Only(child.children, 0xA1).body;
            if (child.id == 0xA0) {
                r.padding = SamplesIn(Signed(Only(child.children, 0x75A2)));
                ended = true;
            }
            EXPECT_GE(block.size(), 5u);
            if (block.size() < 5)
                continue;
            EXPECT_EQ(block[0], 0x81); // track 1
            r.blockTimes.push_back(clusterTime + static_cast<int16_t>(block[1] << 8 | block[2]));
            EXPECT_EQ(block[3] & 0x06, 0) << "laced";
            std::vector<int16_t> pcm(5760 * 2);
            const int n = opus_decode(decoder.get(), block.data() + 4,
                                      static_cast<opus_int32>(block.size() - 4), pcm.data(), 5760, 0);
            EXPECT_GT(n, 0);
            r.blockSamples.push_back(n);
            r.samples.insert(r.samples.end(), pcm.begin(), pcm.begin() + std::max(n, 0) * 2);
        }
    }
    return r;
}

// The tune against what was decoded, read `shift` samples from where the tune should start.
struct Likeness {
    double signal = 0, noise = 0;
    double decibels() const { return 10 * std::log10(signal / noise); }
};

Likeness Compare(const std::vector<int16_t>& tune, const Read& r, int64_t shift) {
    Likeness l;
    for (std::size_t n = 0; n < tune.size(); ++n) {
        const double want = tune[n];
        const double got = r.samples[static_cast<std::size_t>((r.preSkip + shift) * 2) + n];
        l.signal += want * want;
        l.noise += (want - got) * (want - got);
    }
    return l;
}

TEST(WebmOpusTest, TheStreamGivesBackTheTunesSamplesExactlyInLengthAndCloseInSound) {
    struct Case {
        const char* name;
        int64_t samples;
        bool silent;
        double leastDecibels = 0; // the codec keeps these tones this far above its noise
    };
    const Case cases[] = {
        {"longer than a cluster, ending inside a packet", 48000 * 6 + 123, false, 30},
        {"ending on a packet's end, nothing to discard", 960 * 50 - 312, false, 30},
        {"the length of the rendering's blocks of 512", 512 * 236, false, 30},
        {"shorter than the encoder's look-ahead", 100, false, 25},
        {"silent", 48000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int16_t> tune = c.silent ? std::vector<int16_t>(c.samples * 2) : Chord(c.samples);
        const auto encoded = encodeWebmOpus(tune, kOpusRate);
        ASSERT_TRUE(std::holds_alternative<std::vector<uint8_t>>(encoded)) << std::get<std::string>(encoded);
        const Read r = ReadStream(std::get<std::vector<uint8_t>>(encoded));
        ASSERT_GT(r.preSkip, 0);
        ASSERT_GT(r.tick, 0);
        EXPECT_EQ(r.codecDelay, r.preSkip);
        // The tune's samples, as a WebM reader cuts them out: the rendered ones, then silence to a
        // whole number of 125 microseconds (no more than 5 samples) and into a second packet, which
        // Firefox both needs.
        const auto decoded = static_cast<int64_t>(r.samples.size() / 2);
        const int64_t length = decoded - r.codecDelay - r.padding;
        const int64_t firstPacketHolds = 960 - r.preSkip;
        ASSERT_GE(length, c.samples);
        EXPECT_LE(length, std::max(c.samples, firstPacketHolds + 1) + 5);
        EXPECT_EQ(length % 6, 0);
        EXPECT_GE(r.blockSamples.size(), 2u);
        EXPECT_DOUBLE_EQ(r.duration * static_cast<double>(r.tick), length * 1e9 / kOpusRate);
        // Chromium starts the tune at the first block's time less the codec delay, in ticks: a delay
        // of a fraction of a tick would cut the tune's first samples.
        EXPECT_EQ(r.codecDelayNanoseconds % r.tick, 0) << r.tick << " ns a tick";
        // Each block starts where the one before ends, however the clusters divide them.
        int64_t before = 0;
        for (std::size_t k = 0; k < r.blockTimes.size(); ++k) {
            ASSERT_EQ(r.blockTimes[k] * r.tick * kOpusRate, before * 1'000'000'000) << "block " << k;
            before += r.blockSamples[k];
        }
        const Likeness here = Compare(tune, r, 0);
        if (c.silent) {
            EXPECT_EQ(here.noise, 0.0) << "a silent tune decodes to sound";
            continue;
        }
        // Lined up to the sample, and close in sound.
        EXPECT_GT(here.decibels(), Compare(tune, r, -1).decibels() + 3);
        EXPECT_GT(here.decibels(), Compare(tune, r, 1).decibels() + 3);
        EXPECT_GT(here.decibels(), c.leastDecibels);
    }
}

TEST(WebmOpusTest, EveryPaddingReadsBackAsTheSameSamplesWhetherAReaderRoundsOrCuts) {
    for (int64_t samples = 0; samples <= 960; ++samples)
        ASSERT_EQ(SamplesIn(opusSamplesAsNanoseconds(samples)), samples);
}

TEST(WebmOpusTest, ATuneItCannotTakeIsSaidSo) {
    struct Case {
        std::vector<int16_t> samples;
        int rate;
        const char* said;
    };
    const Case cases[] = {
        {{}, kOpusRate, "no whole stereo samples"},
        {{1, 2, 3}, kOpusRate, "no whole stereo samples"},
        {Chord(480), 44100, "44100 Hz"},
    };
    for (const Case& c : cases) {
        const auto encoded = encodeWebmOpus(c.samples, c.rate);
        ASSERT_TRUE(std::holds_alternative<std::string>(encoded));
        EXPECT_NE(std::get<std::string>(encoded).find(c.said), std::string::npos)
            << std::get<std::string>(encoded);
    }
}

} // namespace
