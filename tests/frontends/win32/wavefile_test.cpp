// The wave reader the Windows player keeps its click ready with, on well-formed and damaged files.
#include "wavefile.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Lowest byte first, as RIFF stores its numbers: 44100, which is 0xAC44, becomes 44 AC 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// The declared size is written as given and may disagree with the body, which is how several
// damaged files are made. The pad byte follows the body's real length and is not counted in the
// declared size.
void Chunk(std::vector<uint8_t>& out, const std::string& id, const std::vector<uint8_t>& body, uint32_t declared) {
    out.insert(out.end(), id.begin(), id.end());
    Put32(out, declared);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2)
        out.push_back(0);
}

// The byte rate and the frame size are derived from the other arguments: 16-bit stereo at 44100
// gives 176400 bytes a second and frames of 4 bytes. With no channels both come out as 0.
std::vector<uint8_t> Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    std::vector<uint8_t> f;
    Put16(f, tag);
    Put16(f, channels);
    Put32(f, rate);
    Put32(f, rate * channels * bits / 8);
    Put16(f, static_cast<uint16_t>(channels * bits / 8));
    Put16(f, bits);
    return f;
}

// A RIFF WAVE file of the given chunks, its own size as declared.
std::vector<uint8_t> Riff(const std::vector<uint8_t>& chunks) {
    std::vector<uint8_t> out{'R', 'I', 'F', 'F'};
    // The size covers what comes after it, so the four letters of WAVE count and the first eight
    // bytes do not.
    Put32(out, static_cast<uint32_t>(chunks.size() + 4));
    out.insert(out.end(), {'W', 'A', 'V', 'E'});
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

} // namespace

TEST(WaveFile, PcmIsReadWithItsFormatAndOtherFilesAreRefused) {
    const std::vector<uint8_t> mono8 = Format(1, 1, 22050, 8);
    const std::vector<uint8_t> stereo16 = Format(1, 2, 44100, 16);
    const std::vector<uint8_t> samples{1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::size_t sampleBytes; // 0: refused
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> c;
        Chunk(c, "fmt ", mono8, 16);
        Chunk(c, "data", samples, 9);
        cases.push_back({"8-bit mono, an odd data chunk", Riff(c), 9});
    }
    {
        std::vector<uint8_t> c;
        Chunk(c, "LIST", {'a', 'b', 'c'}, 3); // odd length: padded before the next chunk
        Chunk(c, "fmt ", stereo16, 16);
        // Nine bytes hold two whole frames of 4, so the ninth is dropped and 8 remain.
        Chunk(c, "data", samples, 9);
        cases.push_back({"16-bit stereo after a padded chunk, cut to whole frames", Riff(c), 8});
    }
    {
        std::vector<uint8_t> c;
        Chunk(c, "fmt ", mono8, 16);
        // Six bytes are there of the 1000 declared; the reader is expected to keep those six
        // instead of refusing the file.
        Chunk(c, "data", {1, 2, 3, 4, 5, 6}, 1000);
        cases.push_back({"a data chunk claiming more than the file", Riff(c), 6});
    }
    {
        std::vector<uint8_t> c;
        Chunk(c, "data", samples, 9);
        Chunk(c, "fmt ", mono8, 16);
        cases.push_back({"samples before their format", Riff(c), 0});
    }
    {
        std::vector<uint8_t> c;
        Chunk(c, "fmt ", Format(2, 1, 22050, 4), 16);
        Chunk(c, "data", samples, 9);
        cases.push_back({"compressed (ADPCM)", Riff(c), 0});
    }
    {
        std::vector<uint8_t> c;
        Chunk(c, "fmt ", Format(1, 0, 22050, 8), 16);
        Chunk(c, "data", samples, 9);
        cases.push_back({"no channels", Riff(c), 0});
    }
    {
        std::vector<uint8_t> c;
        Chunk(c, "fmt ", mono8, 4000);
        cases.push_back({"a format chunk past the end", Riff(c), 0});
    }
    {
        std::vector<uint8_t> c;
        Chunk(c, "fmt ", mono8, 16);
        // This chunk's body would start at offset 44. Adding the size in 32 bits wraps round to
        // 28, back inside the format chunk, so the end of a chunk cannot be found by such a sum.
        Chunk(c, "LIST", {}, 0xFFFFFFF0u);
        cases.push_back({"a chunk of a huge size and no data", Riff(c), 0});
    }
    {
        std::vector<uint8_t> c;
        Chunk(c, "fmt ", mono8, 16);
        cases.push_back({"no data chunk", Riff(c), 0});
    }
    cases.push_back({"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, 0});
    cases.push_back({"empty", {}, 0});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<WaveFile> wave = ReadWaveFile(c.file);
        // Being read and being refused are both checked here; a mismatch ends the test, and the
        // trace above tells which case it was.
        ASSERT_EQ(wave.has_value(), c.sampleBytes != 0);
        if (wave)
            EXPECT_EQ(wave->samples.size(), c.sampleBytes);
    }
    // The table compares only sizes, so one good file is checked field by field. Its data chunk
    // declares 8 of the 9 bytes written, and the ninth must not show up in the samples.
    std::vector<uint8_t> c;
    Chunk(c, "fmt ", stereo16, 16);
    Chunk(c, "data", samples, 8);
    const std::optional<WaveFile> wave = ReadWaveFile(Riff(c));
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->channels, 2);
    EXPECT_EQ(wave->samplesPerSecond, 44100u);
    EXPECT_EQ(wave->bytesPerSecond, 176400u);
    EXPECT_EQ(wave->blockAlign, 4);
    EXPECT_EQ(wave->bitsPerSample, 16);
    EXPECT_EQ(wave->samples, std::vector<uint8_t>(samples.begin(), samples.begin() + 8));
}
