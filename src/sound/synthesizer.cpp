// FluidSynth as the tune player sets it up: opened, quietened and configured once, for playing
// and for rendering alike.
#include "sound/synthesizer.h"

#include <mutex>

namespace {

// FluidSynth writes its complaints to the console; the player reports failures itself, so the
// last message is kept for the error text instead.
thread_local std::string lastFluidMessage;

void keepFluidMessage(int, const char* message, void*) {
    lastFluidMessage = message ? message : "";
}

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Opens FluidSynth when first wanted and quietens it: false when the library cannot be found.
bool synthesizerReady() {
    if (fluidSynthCalls() == nullptr)
        return false;
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid().fluid_set_log_function(level, keepFluidMessage, nullptr);
        // On a machine without a sound card, ALSA (FluidSynth's second choice) prints a screenful
        // of its own errors.
        if (fluid().snd_lib_error_set_handler != nullptr)
            fluid().snd_lib_error_set_handler(ignoreAlsaMessage);
    });
    return true;
}

void configure(fluid_settings_t* settings, int sampleRate) {
    fluid().fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
    fluid().fluid_settings_setnum(settings, "synth.gain", 0.5);
    // The player's clock must be the rendered samples, so rendering to a buffer runs the tune
    // as fast as it can and a stopped sound device stops the tune with it.
    fluid().fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid().fluid_settings_setint(settings, "player.reset-synth", 1);
}

} // namespace

const FluidSynthCalls& fluid() {
    return *fluidSynthCalls();
}

Synthesizer createSynthesizer(int sampleRate) {
    Synthesizer made;
    if (!synthesizerReady()) {
        made.error = "Cannot load the synthesizer library " TILVARO_FLUIDSYNTH_SONAME;
        return made;
    }
    made.settings.reset(fluid().new_fluid_settings());
    if (!made.settings) {
        made.error = "Cannot create the synthesizer settings";
        return made;
    }
    configure(made.settings.get(), sampleRate);
    made.synth.reset(fluid().new_fluid_synth(made.settings.get()));
    if (!made.synth)
        made.error = withFluidReason("Cannot create the synthesizer");
    return made;
}

void forgetFluidMessage() {
    lastFluidMessage.clear();
}

std::string withFluidReason(const std::string& text) {
    return lastFluidMessage.empty() ? text : text + ": " + lastFluidMessage;
}

bool tuneEnded(fluid_player_t* player) {
    if (fluid().fluid_player_get_status(player) != FLUID_PLAYER_PLAYING)
        return true;
    // Both counts stay 0 until the first rendered block has read the file.
    const int total = fluid().fluid_player_get_total_ticks(player);
    const int current = fluid().fluid_player_get_current_tick(player);
    return (total > 0 || current > 0) && current >= total;
}
