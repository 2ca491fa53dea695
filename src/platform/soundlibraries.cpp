// Opening FluidSynth and libcanberra by name when they are first wanted.
#include "platform/soundlibraries.h"

#include <dlfcn.h>
#include <optional>

namespace {

#define TILVARO_RESOLVE_CALL(name)                                                                           \
    calls.name = reinterpret_cast<decltype(calls.name)>(dlsym(handle, #name));                                 \
    complete = complete && calls.name != nullptr;

std::optional<FluidSynthCalls> openFluidSynth() {
    // Kept open for the run: its threads and the sound server's may outlive any one player.
    void* handle = dlopen(TILVARO_FLUIDSYNTH_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return std::nullopt;
    FluidSynthCalls calls;
    bool complete = true;
    TILVARO_FLUIDSYNTH_CALLS(TILVARO_RESOLVE_CALL)
    if (!complete)
        return std::nullopt;
    // Looked up through the handle, which also searches what FluidSynth itself loaded.
    calls.snd_lib_error_set_handler =
        reinterpret_cast<decltype(calls.snd_lib_error_set_handler)>(dlsym(handle, "snd_lib_error_set_handler"));
    return calls;
}

std::optional<CanberraCalls> openCanberra() {
    void* handle = dlopen(TILVARO_CANBERRA_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return std::nullopt;
    CanberraCalls calls;
    bool complete = true;
    TILVARO_CANBERRA_CALLS(TILVARO_RESOLVE_CALL)
    if (!complete)
        return std::nullopt;
    return calls;
}

#undef TILVARO_RESOLVE_CALL

} // namespace

const FluidSynthCalls* fluidSynthCalls() {
    static const std::optional<FluidSynthCalls> calls = openFluidSynth();
    return calls ? &*calls : nullptr;
}

const CanberraCalls* canberraCalls() {
    static const std::optional<CanberraCalls> calls = openCanberra();
    return calls ? &*calls : nullptr;
}
