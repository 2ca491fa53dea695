// Ogg Opus written with libopus and libogg: the identification header, the comment header, then
// one 20 ms packet after another (RFC 7845).
#include "cardmaking/oggopus.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <ogg/ogg.h>
#include <opus/opus.h>

namespace {

constexpr int kFrame = 960; // 20 ms at 48 kHz
constexpr char kVendor[] = "Tilvaro Lite";

void putLe16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void putLe32(std::vector<uint8_t>& out, uint32_t v) {
    putLe16(out, v & 0xFFFF);
    putLe16(out, v >> 16);
}

struct OggWriter {
    ogg_stream_state stream{};
    std::vector<uint8_t> bytes;

    OggWriter() { ogg_stream_init(&stream, 0x54694C76); }
    ~OggWriter() { ogg_stream_clear(&stream); }
    OggWriter(const OggWriter&) = delete;
    OggWriter& operator=(const OggWriter&) = delete;

    void put(std::vector<uint8_t>& packet, bool first, bool last, int64_t granule, int64_t number) {
        ogg_packet p{};
        p.packet = packet.data();
        p.bytes = static_cast<long>(packet.size());
        p.b_o_s = first ? 1 : 0;
        p.e_o_s = last ? 1 : 0;
        p.granulepos = granule;
        p.packetno = number;
        ogg_stream_packetin(&stream, &p);
    }
    // The headers each end a page of their own, as the format asks.
    void pages(bool flush) {
        ogg_page page;
        while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
            bytes.insert(bytes.end(), page.header, page.header + page.header_len);
            bytes.insert(bytes.end(), page.body, page.body + page.body_len);
        }
    }
};

} // namespace

std::variant<std::vector<uint8_t>, std::string> encodeOggOpus(const std::vector<int16_t>& stereo,
                                                              int sampleRate, int bitsPerSecond) {
    if (sampleRate != kOggOpusRate)
        return std::string("the tune is rendered at ") + std::to_string(sampleRate) + " Hz, not at 48000 Hz";
    if (stereo.empty() || stereo.size() % 2 != 0)
        return std::string("the rendered tune holds no whole stereo samples");
    const int64_t samples = static_cast<int64_t>(stereo.size() / 2);

    int error = OPUS_OK;
    std::unique_ptr<OpusEncoder, void (*)(OpusEncoder*)> encoder(
        opus_encoder_create(kOggOpusRate, 2, OPUS_APPLICATION_AUDIO, &error), opus_encoder_destroy);
    if (!encoder || error != OPUS_OK)
        return std::string("the Opus encoder did not start: ") + opus_strerror(error);
    opus_encoder_ctl(encoder.get(), OPUS_SET_BITRATE(bitsPerSecond));
    opus_int32 lookahead = 0;
    opus_encoder_ctl(encoder.get(), OPUS_GET_LOOKAHEAD(&lookahead));

    OggWriter ogg;
    std::vector<uint8_t> head = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 2};
    putLe16(head, static_cast<uint32_t>(lookahead)); // pre-skip
    putLe32(head, kOggOpusRate);                     // the rate the tune was made at
    putLe16(head, 0);                                // output gain
    head.push_back(0);                               // mono or stereo, no mapping table
    ogg.put(head, true, false, 0, 0);
    ogg.pages(true);
    std::vector<uint8_t> tags = {'O', 'p', 'u', 's', 'T', 'a', 'g', 's'};
    putLe32(tags, sizeof kVendor - 1);
    tags.insert(tags.end(), kVendor, kVendor + sizeof kVendor - 1);
    putLe32(tags, 0);
    ogg.put(tags, false, false, 0, 1);
    ogg.pages(true);

    // The encoder's output lags its input by the look-ahead: silence after the tune carries its end
    // out, and the last page's granule position says where the tune stops.
    const int64_t total = samples + lookahead;
    const int64_t frames = (total + kFrame - 1) / kFrame;
    std::vector<int16_t> frame(kFrame * 2);
    std::vector<uint8_t> packet(4000);
    for (int64_t k = 0; k < frames; ++k) {
        std::fill(frame.begin(), frame.end(), int16_t{0});
        const int64_t first = k * kFrame;
        if (first < samples) {
            const int64_t count = std::min<int64_t>(kFrame, samples - first);
            std::memcpy(frame.data(), stereo.data() + first * 2,
                        static_cast<std::size_t>(count) * 2 * sizeof(int16_t));
        }
        const opus_int32 length = opus_encode(encoder.get(), frame.data(), kFrame, packet.data(),
                                              static_cast<opus_int32>(packet.size()));
        if (length < 0)
            return std::string("the Opus encoder failed: ") + opus_strerror(length);
        std::vector<uint8_t> out(packet.begin(), packet.begin() + length);
        const bool last = k + 1 == frames;
        ogg.put(out, false, last, last ? total : (k + 1) * kFrame, k + 2);
        ogg.pages(last);
    }
    return std::move(ogg.bytes);
}
