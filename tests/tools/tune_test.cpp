// The demo tune is a well-formed MIDI file that FluidSynth plays for the asked length.
#include "generatorrun.h"

#include <cmath>
#include <fluidsynth.h>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct Rendered {
    double seconds;
    float peak;
};

// Plays the file through a real synthesizer into memory, as fast as it renders, until the player is done.
Rendered renderWithFluidSynth(const std::string& midiFile) {
    constexpr double Rate = 44100;
    std::unique_ptr<fluid_settings_t, decltype(&delete_fluid_settings)> settings(new_fluid_settings(),
                                                                                 delete_fluid_settings);
    fluid_settings_setnum(settings.get(), "synth.sample-rate", Rate);
    fluid_settings_setstr(settings.get(), "player.timing-source", "sample");
    std::unique_ptr<fluid_synth_t, decltype(&delete_fluid_synth)> synth(new_fluid_synth(settings.get()),
                                                                        delete_fluid_synth);
    if (fluid_synth_sfload(synth.get(), "/usr/share/sounds/sf2/TimGM6mb.sf2", 1) == FLUID_FAILED)
        return {-1, 0};
    std::unique_ptr<fluid_player_t, decltype(&delete_fluid_player)> player(new_fluid_player(synth.get()),
                                                                           delete_fluid_player);
    if (fluid_player_add(player.get(), midiFile.c_str()) != FLUID_OK ||
        fluid_player_play(player.get()) != FLUID_OK)
        return {-1, 0};

    constexpr int Block = 512;
    std::vector<float> left(Block), right(Block);
    long frames = 0;
    float peak = 0;
    // The player stays busy a while after the last event to let notes ring out; the tune's own length is
    // the time its last tick is reached.
    long endFrame = -1;
    while (fluid_player_get_status(player.get()) == FLUID_PLAYER_PLAYING && frames < 700 * Rate) {
        if (endFrame < 0 && fluid_player_get_total_ticks(player.get()) > 0 &&
            fluid_player_get_current_tick(player.get()) >= fluid_player_get_total_ticks(player.get()))
            endFrame = frames;
        fluid_synth_write_float(synth.get(), Block, left.data(), 0, 1, right.data(), 0, 1);
        frames += Block;
        for (int i = 0; i < Block; ++i)
            peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    }
    return {(endFrame < 0 ? frames : endFrame) / Rate, peak};
}

} // namespace

TEST(DemoTune, IsAWellFormedMidiFileWrittenTheSameEachTime) {
    TempFolder folder;
    ASSERT_EQ(runProgram(GEN_TUNE, {folder.file("a.mid").string()}).exitCode, 0);
    ASSERT_EQ(runProgram(GEN_TUNE, {folder.file("b.mid").string()}).exitCode, 0);
    std::vector<uint8_t> mid = readBytes(folder.file("a.mid"));
    EXPECT_EQ(mid, readBytes(folder.file("b.mid")));

    ASSERT_GE(mid.size(), 14u);
    EXPECT_EQ(std::string(mid.begin(), mid.begin() + 4), "MThd");
    EXPECT_EQ(be32At(mid, 4), 6u);
    EXPECT_EQ(be16At(mid, 8), 1) << "format";
    uint16_t tracks = be16At(mid, 10);
    EXPECT_GE(tracks, 2);

    size_t pos = 14;
    bool programChange = false;
    for (int t = 0; t < tracks; ++t) {
        ASSERT_LE(pos + 8, mid.size());
        ASSERT_EQ(std::string(mid.begin() + pos, mid.begin() + pos + 4), "MTrk");
        uint32_t size = be32At(mid, pos + 4);
        ASSERT_LE(pos + 8 + size, mid.size());
        ASSERT_GE(size, 4u);
        EXPECT_EQ(std::vector<uint8_t>(mid.begin() + pos + 8 + size - 3, mid.begin() + pos + 8 + size),
                  (std::vector<uint8_t>{0xFF, 0x2F, 0x00}))
            << "track " << t << " ends with end-of-track";
        for (size_t i = pos + 8; i + 1 < pos + 8 + size; ++i)
            programChange |= mid[i] == 0x00 && (mid[i + 1] & 0xF0) == 0xC0;
        pos += 8 + size;
    }
    EXPECT_EQ(pos, mid.size());
    EXPECT_TRUE(programChange);
}

TEST(DemoTune, PlaysAudiblyForTheAskedLength) {
    struct Case {
        std::vector<std::string> extra;
        double seconds;
    };
    // Whole bars of 1.25 s; at least two, so even the shortest tune ends on its closing bar.
    const Case cases[] = {{{}, 20.0}, {{"--seconds", "5"}, 5.0}, {{"--seconds", "1"}, 2.5}};
    TempFolder folder;
    for (const auto& c : cases) {
        std::vector<std::string> args{folder.file("t.mid").string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        RunResult run = runProgram(GEN_TUNE, args);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        Rendered r = renderWithFluidSynth(folder.file("t.mid").string());
        EXPECT_NEAR(r.seconds, c.seconds, 0.1) << c.seconds;
        EXPECT_GT(r.peak, 0.02f) << c.seconds;
    }
}

TEST(DemoTune, RefusesBadArguments) {
    TempFolder folder;
    std::string out = folder.file("t.mid").string();
    const std::vector<std::string> cases[] = {
        {},
        {out, "--seconds"},
        {out, "--seconds", "0"},
        {out, "--seconds", "3601"},
        {out, "--seconds", "5s"},
        {out, "--length", "5"},
    };
    for (const auto& args : cases) {
        RunResult run = runProgram(GEN_TUNE, args);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find("usage"), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    RunResult unwritable = runProgram(GEN_TUNE, {folder.file("missing/t.mid").string()});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.output.find("cannot create"), std::string::npos) << unwritable.output;
}
