// A web card's tune stream read back by libogg and libopus's own decoder, as a browser reads it: the
// samples that come out after the pre-skip and before the last granule position are the tune's, as
// many as went in and sounding as they did, so the page's loop has no gap and no click.
#include "cardmaking/oggopus.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <ogg/ogg.h>
#include <opus/opus.h>
#include <string>
#include <vector>

namespace {

// Two voices in two channels, loud enough to be heard through the codec's noise.
std::vector<int16_t> Chord(int64_t samples) {
    std::vector<int16_t> out(static_cast<std::size_t>(samples) * 2);
    for (int64_t n = 0; n < samples; ++n) {
        out[2 * n] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 440.0 * n / kOggOpusRate));
        out[2 * n + 1] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 659.25 * n / kOggOpusRate));
    }
    return out;
}

struct Decoded {
    int preSkip = -1;
    int64_t lastGranule = -1;
    std::vector<int16_t> samples; // what the decoder gives, the pre-skip and the padding still in
};

Decoded Decode(const std::vector<uint8_t>& stream) {
    Decoded d;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(stream.size()));
    std::memcpy(buffer, stream.data(), stream.size());
    ogg_sync_wrote(&sync, static_cast<long>(stream.size()));
    ogg_stream_state os;
    bool started = false;
    int packets = 0;
    std::unique_ptr<OpusDecoder, void (*)(OpusDecoder*)> decoder(nullptr, opus_decoder_destroy);
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (!started) {
            ogg_stream_init(&os, ogg_page_serialno(&page));
            started = true;
        }
        ogg_stream_pagein(&os, &page);
        d.lastGranule = ogg_page_granulepos(&page);
        ogg_packet p;
        while (ogg_stream_packetout(&os, &p) == 1) {
            if (packets++ == 0) {
                EXPECT_EQ(std::string(reinterpret_cast<char*>(p.packet), 8), "OpusHead");
                d.preSkip = p.packet[10] | p.packet[11] << 8;
                int error = 0;
                decoder.reset(opus_decoder_create(kOggOpusRate, 2, &error));
                continue;
            }
            if (packets == 2) {
                EXPECT_EQ(std::string(reinterpret_cast<char*>(p.packet), 8), "OpusTags");
                continue;
            }
            std::vector<int16_t> pcm(5760 * 2);
            const int n =
                opus_decode(decoder.get(), p.packet, static_cast<opus_int32>(p.bytes), pcm.data(), 5760, 0);
            EXPECT_GT(n, 0);
            d.samples.insert(d.samples.end(), pcm.begin(), pcm.begin() + std::max(n, 0) * 2);
        }
    }
    if (started)
        ogg_stream_clear(&os);
    ogg_sync_clear(&sync);
    return d;
}

TEST(OggOpusTest, TheStreamGivesBackTheTunesSamplesExactlyInLengthAndCloseInSound) {
    // Lengths that end inside a packet, on a packet's end, and shorter than the look-ahead.
    for (const int64_t samples : {int64_t{48000 * 2 + 123}, int64_t{960 * 50}, int64_t{100}}) {
        SCOPED_TRACE(samples);
        const std::vector<int16_t> tune = Chord(samples);
        const auto encoded = encodeOggOpus(tune, kOggOpusRate);
        ASSERT_TRUE(std::holds_alternative<std::vector<uint8_t>>(encoded)) << std::get<std::string>(encoded);
        const Decoded d = Decode(std::get<std::vector<uint8_t>>(encoded));
        ASSERT_GT(d.preSkip, 0);
        // The tune's samples, as RFC 7845 says a player cuts them out.
        ASSERT_EQ(d.lastGranule - d.preSkip, samples);
        ASSERT_GE(static_cast<int64_t>(d.samples.size() / 2), d.lastGranule);
        double signal = 0, noise = 0;
        for (int64_t n = 0; n < samples * 2; ++n) {
            const double want = tune[n], got = d.samples[static_cast<std::size_t>(d.preSkip * 2 + n)];
            signal += want * want;
            noise += (want - got) * (want - got);
        }
        // Lined up to the sample: the codec keeps these tones over 33 dB above its noise, while the
        // same tones one sample apart stand only about 23 dB above their difference.
        EXPECT_GT(10 * std::log10(signal / noise), 30.0);
    }
}

TEST(OggOpusTest, ATuneItCannotTakeIsSaidSo) {
    struct Case {
        std::vector<int16_t> samples;
        int rate;
        const char* said;
    };
    const Case cases[] = {
        {{}, kOggOpusRate, "no whole stereo samples"},
        {{1, 2, 3}, kOggOpusRate, "no whole stereo samples"},
        {Chord(480), 44100, "44100 Hz"},
    };
    for (const Case& c : cases) {
        const auto encoded = encodeOggOpus(c.samples, c.rate);
        ASSERT_TRUE(std::holds_alternative<std::string>(encoded));
        EXPECT_NE(std::get<std::string>(encoded).find(c.said), std::string::npos)
            << std::get<std::string>(encoded);
    }
}

} // namespace
