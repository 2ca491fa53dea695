// A rendered tune as Ogg Opus, the one compressed stream Chromium, Firefox and WebKit all decode to
// exactly the samples put in: the header's pre-skip drops the encoder's look-ahead and the last
// page's granule position cuts its padding, so a web card's tune loops without a gap.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

inline constexpr int kOggOpusRate = 48000;

// Interleaved stereo samples at 48 kHz; the stream, or why there is none.
std::variant<std::vector<uint8_t>, std::string> encodeOggOpus(const std::vector<int16_t>& stereo,
                                                              int sampleRate, int bitsPerSecond = 96000);
