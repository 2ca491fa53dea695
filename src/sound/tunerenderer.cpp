// Rendering a tune into memory with the player's synthesizer, as fast as it runs.
#include "sound/tunerenderer.h"

#include "game/mediaplayer.h"
#include "sound/synthesizer.h"
#include "sound/tunecheck.h"

#include <algorithm>

RenderedTune renderTune(const std::string& path, const std::string& soundFont, int sampleRate,
                        double maxSeconds) {
    RenderedTune result;
    result.sampleRate = sampleRate;
    // FluidSynth's own limits for the sample rate.
    if (sampleRate < 8000 || sampleRate > 96000) {
        result.error = "Unsupported sample rate " + std::to_string(sampleRate);
        return result;
    }
    std::vector<char> tune;
    try {
        tune = readCheckedTune(path);
    } catch (const MediaError& e) {
        result.error = e.what();
        return result;
    }
    const Synthesizer made = createSynthesizer(sampleRate);
    if (!made.synth) {
        result.error = made.error;
        return result;
    }
    fluid_synth_t* synth = made.synth.get();
    if (soundFont.empty() || fluid().fluid_synth_sfload(synth, soundFont.c_str(), 1) == FLUID_FAILED) {
        result.error = withFluidReason("Cannot load the soundfont \"" + soundFont + "\"");
        return result;
    }
    std::unique_ptr<fluid_player_t, FluidDeleter> player(fluid().new_fluid_player(synth));
    if (!player || fluid().fluid_player_add_mem(player.get(), tune.data(), tune.size()) != FLUID_OK ||
        fluid().fluid_player_play(player.get()) != FLUID_OK) {
        result.error = withFluidReason("Cannot play the tune");
        return result;
    }
    constexpr int kFrames = 512;
    const double limit = std::max(0.0, maxSeconds) * sampleRate;
    size_t frames = 0;
    while (!tuneEnded(player.get()) && frames < limit) {
        result.samples.resize((frames + kFrames) * 2);
        int16_t* block = result.samples.data() + frames * 2;
        fluid().fluid_synth_write_s16(synth, kFrames, block, 0, 2, block, 1, 2);
        frames += kFrames;
    }
    return result;
}
