// A rendered tune as Opus in WebM, the one compressed stream Safari, Chromium, Firefox and WebKitGTK
// all decode: the track's codec delay drops the encoder's look-ahead and the last block's discard
// padding cuts the silence that fills its last packet, so the decoded buffer holds exactly the
// rendered samples and a web card's tune loops without a gap. Firefox needs a little silence after
// them: at most 5 samples, and a tune shorter than 13.5 ms is lengthened to that.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

inline constexpr int kOpusRate = 48000;

// Interleaved stereo samples at 48 kHz; the stream, or why there is none.
std::variant<std::vector<uint8_t>, std::string> encodeWebmOpus(const std::vector<int16_t>& stereo,
                                                               int sampleRate, int bitsPerSecond = 96000);

// A count of samples at 48 kHz as the nanoseconds WebM gives it in, rounded up to a whole
// microsecond: a reader that rounds gets the samples back, and so does one that cuts to whole
// microseconds first and then to whole samples.
int64_t opusSamplesAsNanoseconds(int64_t samples);
