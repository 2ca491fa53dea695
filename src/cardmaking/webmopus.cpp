// Opus in WebM, encoded with libopus and written here: the few EBML elements a WebM audio file
// needs (the EBML header, then a Segment of Info, Tracks and Clusters), nothing for seeking, since
// the page decodes the whole stream at once.
#include "cardmaking/webmopus.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <opus/opus.h>

namespace {

constexpr int kFrame = 960; // 20 ms at 48 kHz
constexpr int64_t kClusterNanoseconds = 5'000'000'000;
constexpr int64_t kSeekPreRollNanoseconds = 80'000'000; // what Opus asks a decoder to run before a seek point
constexpr char kApp[] = "Tilvaro Lite";

// Element IDs, written as they stand.
enum : uint32_t {
    kEbml = 0x1A45DFA3,
    kEbmlVersion = 0x4286,
    kEbmlReadVersion = 0x42F7,
    kEbmlMaxIdLength = 0x42F2,
    kEbmlMaxSizeLength = 0x42F3,
    kDocType = 0x4282,
    kDocTypeVersion = 0x4287,
    kDocTypeReadVersion = 0x4285,
    kSegment = 0x18538067,
    kInfo = 0x1549A966,
    kTimecodeScale = 0x2AD7B1,
    kDuration = 0x4489,
    kMuxingApp = 0x4D80,
    kWritingApp = 0x5741,
    kTracks = 0x1654AE6B,
    kTrackEntry = 0xAE,
    kTrackNumber = 0xD7,
    kTrackUid = 0x73C5,
    kTrackType = 0x83,
    kFlagLacing = 0x9C,
    kCodecId = 0x86,
    kCodecPrivate = 0x63A2,
    kCodecDelay = 0x56AA,
    kSeekPreRoll = 0x56BB,
    kAudio = 0xE1,
    kSamplingFrequency = 0xB5,
    kChannels = 0x9F,
    kCluster = 0x1F43B675,
    kTimecode = 0xE7,
    kSimpleBlock = 0xA3,
    kBlockGroup = 0xA0,
    kBlock = 0xA1,
    kDiscardPadding = 0x75A2,
};

using Bytes = std::vector<uint8_t>;

void putBigEndian(Bytes& out, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// How many bytes hold v, at least one.
int bytesFor(uint64_t v) {
    int bytes = 1;
    while (bytes < 8 && v >> (8 * bytes) != 0)
        ++bytes;
    return bytes;
}

void putId(Bytes& out, uint32_t id) {
    putBigEndian(out, id, bytesFor(id));
}

// A size as EBML's variable-length integer, in as few bytes as hold it (all ones means "unknown").
void putSize(Bytes& out, uint64_t size) {
    int bytes = 1;
    while (size + 1 >= uint64_t{1} << (7 * bytes))
        ++bytes;
    putBigEndian(out, size | uint64_t{1} << (7 * bytes), bytes);
}

void putElement(Bytes& out, uint32_t id, const Bytes& body) {
    putId(out, id);
    putSize(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
}

void putUnsigned(Bytes& out, uint32_t id, uint64_t v) {
    Bytes body;
    putBigEndian(body, v, bytesFor(v));
    putElement(out, id, body);
}

void putSigned(Bytes& out, uint32_t id, int64_t v) {
    int bytes = 1;
    while (bytes < 8 && (v < -(int64_t{1} << (8 * bytes - 1)) || v >= int64_t{1} << (8 * bytes - 1)))
        ++bytes;
    Bytes body;
    putBigEndian(body, static_cast<uint64_t>(v), bytes);
    putElement(out, id, body);
}

void putFloat(Bytes& out, uint32_t id, double v) {
    Bytes body;
    putBigEndian(body, std::bit_cast<uint64_t>(v), 8);
    putElement(out, id, body);
}

void putText(Bytes& out, uint32_t id, const std::string& text) {
    putElement(out, id, Bytes(text.begin(), text.end()));
}

// A block's own header: track 1, its time from the cluster's, and its flags.
Bytes blockOf(const Bytes& packet, int16_t time, uint8_t flags) {
    Bytes block = {0x81};
    putBigEndian(block, static_cast<uint16_t>(time), 2);
    block.push_back(flags);
    block.insert(block.end(), packet.begin(), packet.end());
    return block;
}

void putLe16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void putLe32(Bytes& out, uint32_t v) {
    putLe16(out, v & 0xFFFF);
    putLe16(out, v >> 16);
}

} // namespace

int64_t opusSamplesAsNanoseconds(int64_t samples) {
    const int64_t microseconds = (samples * 1'000'000 + kOpusRate - 1) / kOpusRate;
    return microseconds * 1000;
}

std::variant<std::vector<uint8_t>, std::string> encodeWebmOpus(const std::vector<int16_t>& stereo,
                                                               int sampleRate, int bitsPerSecond) {
    if (sampleRate != kOpusRate)
        return std::string("the tune is rendered at ") + std::to_string(sampleRate) + " Hz, not at 48000 Hz";
    if (stereo.empty() || stereo.size() % 2 != 0)
        return std::string("the rendered tune holds no whole stereo samples");
    const int64_t rendered = static_cast<int64_t>(stereo.size() / 2);

    int error = OPUS_OK;
    std::unique_ptr<OpusEncoder, void (*)(OpusEncoder*)> encoder(
        opus_encoder_create(kOpusRate, 2, OPUS_APPLICATION_AUDIO, &error), opus_encoder_destroy);
    if (!encoder || error != OPUS_OK)
        return std::string("the Opus encoder did not start: ") + opus_strerror(error);
    opus_encoder_ctl(encoder.get(), OPUS_SET_BITRATE(bitsPerSecond));
    opus_int32 lookahead = 0;
    opus_encoder_ctl(encoder.get(), OPUS_GET_LOOKAHEAD(&lookahead));

    // Firefox takes where the tune ends to the nearest microsecond and counts its samples down to
    // that, so a tune that ends just after a whole microsecond loses its last sample: the tune goes in
    // lengthened with at most 5 samples of silence to a whole number of 125 microseconds (6 samples).
    // And Firefox decodes a stream of a single packet, cut at both ends, to the wrong length: a tune
    // shorter than the 13.5 ms one packet holds after the look-ahead is lengthened into a second.
    const int64_t samples = (std::max<int64_t>(rendered, kFrame - lookahead + 1) + 5) / 6 * 6;

    // The encoder's output lags its input by the look-ahead: silence after the tune carries its end
    // out, and the last block says how much of its packet is that silence.
    const int64_t total = samples + lookahead;
    const int64_t frames = (total + kFrame - 1) / kFrame;
    const int64_t padding = frames * kFrame - total;

    // Block times count ticks that divide both a packet's length and the codec delay (6.5 ms, so half
    // milliseconds): Chromium starts the tune at the first block's time less the delay, in ticks, and
    // with whole milliseconds would cut half a millisecond too many from its start.
    const int64_t delay = opusSamplesAsNanoseconds(lookahead);
    const int64_t frameNanoseconds = opusSamplesAsNanoseconds(kFrame);
    const int64_t tick = std::gcd(delay, frameNanoseconds);
    const int64_t frameTicks = frameNanoseconds / tick;
    // A block's time is a 16-bit offset from its cluster's.
    const int64_t framesPerCluster =
        std::clamp<int64_t>(INT16_MAX / frameTicks, 1, kClusterNanoseconds / frameNanoseconds);

    Bytes clusters, cluster;
    int64_t clusterStart = 0;
    const auto closeCluster = [&] {
        Bytes body;
        putUnsigned(body, kTimecode, static_cast<uint64_t>(clusterStart * frameTicks));
        body.insert(body.end(), cluster.begin(), cluster.end());
        putElement(clusters, kCluster, body);
        cluster.clear();
    };
    std::vector<int16_t> frame(kFrame * 2);
    Bytes packet(4000);
    for (int64_t k = 0; k < frames; ++k) {
        std::fill(frame.begin(), frame.end(), int16_t{0});
        const int64_t first = k * kFrame;
        if (first < rendered) {
            const int64_t count = std::min<int64_t>(kFrame, rendered - first);
            std::memcpy(frame.data(), stereo.data() + first * 2,
                        static_cast<std::size_t>(count) * 2 * sizeof(int16_t));
        }
        const opus_int32 length = opus_encode(encoder.get(), frame.data(), kFrame, packet.data(),
                                              static_cast<opus_int32>(packet.size()));
        if (length < 0)
            return std::string("the Opus encoder failed: ") + opus_strerror(length);
        if (k - clusterStart == framesPerCluster) {
            closeCluster();
            clusterStart = k;
        }
        const Bytes out(packet.begin(), packet.begin() + length);
        const auto time = static_cast<int16_t>((k - clusterStart) * frameTicks);
        if (k + 1 < frames || padding == 0) {
            putElement(cluster, kSimpleBlock, blockOf(out, time, 0x80)); // every Opus packet is a key frame
        } else {
            Bytes group;
            putElement(group, kBlock, blockOf(out, time, 0x00));
            putSigned(group, kDiscardPadding, opusSamplesAsNanoseconds(padding));
            putElement(cluster, kBlockGroup, group);
        }
    }
    closeCluster();

    Bytes head = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 2};
    putLe16(head, static_cast<uint32_t>(lookahead)); // pre-skip
    putLe32(head, kOpusRate);                        // the rate the tune was made at
    putLe16(head, 0);                                // output gain
    head.push_back(0);                               // mono or stereo, no mapping table

    Bytes info;
    putUnsigned(info, kTimecodeScale, static_cast<uint64_t>(tick));
    putFloat(info, kDuration, static_cast<double>(samples) * 1e9 / kOpusRate / static_cast<double>(tick));
    putText(info, kMuxingApp, kApp);
    putText(info, kWritingApp, kApp);

    Bytes audio;
    putFloat(audio, kSamplingFrequency, kOpusRate);
    putUnsigned(audio, kChannels, 2);
    Bytes track;
    putUnsigned(track, kTrackNumber, 1);
    putUnsigned(track, kTrackUid, 1);
    putUnsigned(track, kTrackType, 2); // audio
    putUnsigned(track, kFlagLacing, 0);
    putText(track, kCodecId, "A_OPUS");
    putElement(track, kCodecPrivate, head);
    putUnsigned(track, kCodecDelay, static_cast<uint64_t>(delay));
    putUnsigned(track, kSeekPreRoll, kSeekPreRollNanoseconds);
    putElement(track, kAudio, audio);
    Bytes tracks;
    putElement(tracks, kTrackEntry, track);

    Bytes segment;
    putElement(segment, kInfo, info);
    putElement(segment, kTracks, tracks);
    segment.insert(segment.end(), clusters.begin(), clusters.end());

    Bytes header;
    putUnsigned(header, kEbmlVersion, 1);
    putUnsigned(header, kEbmlReadVersion, 1);
    putUnsigned(header, kEbmlMaxIdLength, 4);
    putUnsigned(header, kEbmlMaxSizeLength, 8);
    putText(header, kDocType, "webm");
    putUnsigned(header, kDocTypeVersion, 4); // DiscardPadding came with version 4
    putUnsigned(header, kDocTypeReadVersion, 2);

    Bytes stream;
    putElement(stream, kEbml, header);
    putElement(stream, kSegment, segment);
    return stream;
}
