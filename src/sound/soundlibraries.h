// FluidSynth and libcanberra, opened when a tune or a sound is first wanted instead of when the
// program starts. Linked, they and the forty-odd libraries they bring in (sound servers, codecs,
// GLib) were loaded and relocated before main on every start, a card that never plays a note
// included, and that was a noticeable part of the time to the first board.
#pragma once

#include <canberra.h>
#include <fluidsynth.h>

#define TILVARO_FLUIDSYNTH_CALLS(X)                                                                           \
    X(new_fluid_settings)                                                                                      \
    X(delete_fluid_settings)                                                                                   \
    X(fluid_settings_setstr)                                                                                   \
    X(fluid_settings_setnum)                                                                                   \
    X(fluid_settings_setint)                                                                                   \
    X(new_fluid_synth)                                                                                         \
    X(delete_fluid_synth)                                                                                      \
    X(fluid_synth_sfload)                                                                                      \
    X(fluid_synth_process)                                                                                     \
    X(fluid_synth_write_s16)                                                                                   \
    X(fluid_synth_all_sounds_off)                                                                              \
    X(new_fluid_player)                                                                                        \
    X(delete_fluid_player)                                                                                     \
    X(fluid_player_add_mem)                                                                                    \
    X(fluid_player_play)                                                                                       \
    X(fluid_player_stop)                                                                                       \
    X(fluid_player_get_status)                                                                                 \
    X(fluid_player_get_total_ticks)                                                                            \
    X(fluid_player_get_current_tick)                                                                           \
    X(new_fluid_audio_driver2)                                                                                 \
    X(delete_fluid_audio_driver)                                                                               \
    X(fluid_set_log_function)

#define TILVARO_CANBERRA_CALLS(X)                                                                             \
    X(ca_context_create)                                                                                       \
    X(ca_context_destroy)                                                                                      \
    X(ca_context_change_props)                                                                                 \
    X(ca_context_play)

#define TILVARO_DECLARE_CALL(name) decltype(&::name) name = nullptr;

struct FluidSynthCalls {
    TILVARO_FLUIDSYNTH_CALLS(TILVARO_DECLARE_CALL)
    // ALSA's, reached through FluidSynth's own dependencies; null where ALSA is absent.
    int (*snd_lib_error_set_handler)(void (*)(const char*, int, const char*, int, const char*, ...)) = nullptr;
};

struct CanberraCalls {
    TILVARO_CANBERRA_CALLS(TILVARO_DECLARE_CALL)
};

#undef TILVARO_DECLARE_CALL

// The library opened on the first call from any thread, and kept for the run; null when it or one
// of its calls cannot be found, so that music or sounds stay silent instead of failing the program.
const FluidSynthCalls* fluidSynthCalls();
const CanberraCalls* canberraCalls();
