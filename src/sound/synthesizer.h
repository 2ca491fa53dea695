// FluidSynth as the tune player sets it up, for playing and for rendering alike: the library
// opened and quietened, a synthesizer with the player's settings, the reason FluidSynth gave for
// a failure, and where a tune ends.
#pragma once

#include "sound/soundlibraries.h"

#include <memory>
#include <string>

// FluidSynth's calls; only reached once createSynthesizer has made a synthesizer.
const FluidSynthCalls& fluid();

struct FluidDeleter {
    void operator()(fluid_settings_t* p) const { fluid().delete_fluid_settings(p); }
    void operator()(fluid_synth_t* p) const { fluid().delete_fluid_synth(p); }
    void operator()(fluid_player_t* p) const { fluid().delete_fluid_player(p); }
};

// A synthesizer with the player's settings and no soundfont yet; without one, the reason.
struct Synthesizer {
    // Declared first, so the synthesizer made from them goes first.
    std::unique_ptr<fluid_settings_t, FluidDeleter> settings;
    std::unique_ptr<fluid_synth_t, FluidDeleter> synth;
    std::string error;
};

// Opens FluidSynth when first wanted, then makes the settings and the synthesizer.
Synthesizer createSynthesizer(int sampleRate);

// FluidSynth keeps its complaints to itself; the last one on this thread explains a failure.
void forgetFluidMessage();
// text, followed by FluidSynth's last complaint on this thread when there is one.
std::string withFluidReason(const std::string& text);

// FluidSynth's player lingers for seconds after the last event to let notes fade; the tune itself
// ends with its last tick, as a sequencer's would.
bool tuneEnded(fluid_player_t* player);
