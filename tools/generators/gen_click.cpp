// Writes the click played after every slide: a 426-byte mono 8-bit 22050 Hz wave file.
#include "commandline.h"
#include "bytebuffer.h"
#include "fixedrandom.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr uint32_t SampleRate = 22050;
constexpr int SampleCount = 314;
constexpr double Pi = 3.14159265358979323846;

// sin(2*pi*k/SampleRate) from a fixed polynomial, so the samples never depend on the C library's sin.
double cycleSine(uint64_t k) {
    double x = 2.0 * Pi * static_cast<double>(k % SampleRate) / SampleRate; // [0, 2pi)
    if (x > Pi)
        x -= 2.0 * Pi; // [-pi, pi]
    if (x > Pi / 2)
        x = Pi - x;
    else if (x < -Pi / 2)
        x = -Pi - x; // [-pi/2, pi/2]
    double x2 = x * x;
    double term = x, sum = x;
    for (int n = 1; n <= 7; ++n) {
        term *= -x2 / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

// A short wooden "tock": two damped partials over a brief noise attack, faded to exact silence at the end.
std::vector<uint8_t> clickSamples() {
    std::vector<uint8_t> samples(SampleCount);
    FixedRandom noise(0x7C11C4ull);
    double envelope = 1.0;
    for (int n = 0; n < SampleCount; ++n) {
        double attack = n < 8 ? (n + 1) / 8.0 : 1.0;
        double release = n >= SampleCount - 24 ? (SampleCount - 1 - n) / 23.0 : 1.0;
        double tone = 0.62 * cycleSine(1650ull * n) + 0.38 * cycleSine(3150ull * n);
        double burst = n < 30 ? noise.between(-1.0, 1.0) * (30 - n) / 30.0 : 0.0;
        double v = 92.0 * attack * release * envelope * (0.8 * tone + 0.35 * burst);
        envelope *= 0.982;
        long q = 128 + static_cast<long>(std::floor(v + 0.5));
        samples[n] = static_cast<uint8_t>(q < 0 ? 0 : q > 255 ? 255 : q);
    }
    return samples;
}

std::vector<uint8_t> clickWave() {
    ByteBuffer out;
    out.tag("RIFF");
    out.le32(0); // patched below
    out.tag("WAVE");

    out.tag("fmt ");
    out.le32(16);
    out.le16(1); // PCM
    out.le16(1); // mono
    out.le32(SampleRate);
    out.le32(SampleRate); // bytes per second
    out.le16(1);          // block align
    out.le16(8);          // bits per sample

    out.tag("data");
    out.le32(SampleCount);
    out.append(clickSamples());

    // A sampler chunk with no loops: the click plays once. Its 24 bytes of sampler-specific data are empty.
    out.tag("smpl");
    out.le32(36 + 24);
    out.le32(0);                       // manufacturer
    out.le32(0);                       // product
    out.le32(1000000000 / SampleRate); // sample period in nanoseconds
    out.le32(60);                      // unity note: middle C
    out.le32(0);                       // pitch fraction
    out.le32(0);                       // SMPTE format
    out.le32(0);                       // SMPTE offset
    out.le32(0);                       // loop count
    out.le32(24);                      // sampler data size
    for (int i = 0; i < 24; ++i)
        out.u8(0);

    out.patchLe32(4, static_cast<uint32_t>(out.size() - 8));
    return std::move(out.bytes());
}

} // namespace

int main(int argc, char** argv) {
    if (auto done = answerHelpOrRefuse(argc, argv, "OUT.wav"))
        return *done;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.wav\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!writeFile(argv[1], clickWave(), error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
