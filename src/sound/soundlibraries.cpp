// Opening FluidSynth and libcanberra by name when they are first wanted.
#include "sound/soundlibraries.h"

#include <dlfcn.h>
#include <optional>

namespace {

#define TILVARO_RESOLVE_CALL(name)                                                                           \
    calls.name = reinterpret_cast<decltype(calls.name)>(dlsym(handle, #name));                                 \
    complete = complete && calls.name != nullptr;

bool resolveFluidSynth(void* handle, FluidSynthCalls& calls) {
    bool complete = true;
    TILVARO_FLUIDSYNTH_CALLS(TILVARO_RESOLVE_CALL)
    // Looked up through the handle, which also searches what FluidSynth itself loaded.
    calls.snd_lib_error_set_handler =
        reinterpret_cast<decltype(calls.snd_lib_error_set_handler)>(dlsym(handle, "snd_lib_error_set_handler"));
    return complete;
}

bool resolveCanberra(void* handle, CanberraCalls& calls) {
    bool complete = true;
    TILVARO_CANBERRA_CALLS(TILVARO_RESOLVE_CALL)
    return complete;
}

#undef TILVARO_RESOLVE_CALL

template <typename Calls>
std::optional<Calls> openLibrary(const char* soname, bool (*resolve)(void*, Calls&)) {
    // Kept open for the run: the threads a library starts, and the sound server's, may outlive any
    // one player.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return std::nullopt;
    Calls calls;
    if (!resolve(handle, calls))
        return std::nullopt;
    return calls;
}

} // namespace

const FluidSynthCalls* fluidSynthCalls() {
    static const std::optional<FluidSynthCalls> calls = openLibrary(TILVARO_FLUIDSYNTH_SONAME, resolveFluidSynth);
    return calls ? &*calls : nullptr;
}

const CanberraCalls* canberraCalls() {
    static const std::optional<CanberraCalls> calls = openLibrary(TILVARO_CANBERRA_SONAME, resolveCanberra);
    return calls ? &*calls : nullptr;
}
