// Reading and checking a tune for the maker.
#include "checkedtune.h"

#include "card/payloadlimits.h"
#include "cardmaking/inputfile.h"
#include "sound/tunecheck.h"

#include <cstdint>
#include <cstring>

CheckedTune checkTune(const std::string& path) {
    CheckedTune out;
    std::vector<uint8_t> file;
    if (auto error = readInputFile("tune", path, uint64_t{kMaxTunePayload} + 1, file)) {
        out.fault = std::move(*error);
        return out;
    }
    auto bytes = std::make_shared<std::vector<char>>(file.begin(), file.end());
    // The checker's own words name the file format; a person only needs to know it is no tune.
    if (bytes->size() < 4 || std::memcmp(bytes->data(), "MThd", 4) != 0) {
        out.fault = "this file is not a MIDI tune";
        return out;
    }
    if (std::string reason = checkStandardMidiFile(*bytes); !reason.empty()) {
        out.fault = reason == "not a Standard MIDI File" ? "this MIDI tune is cut short"
                                                         : "this MIDI tune cannot be played: " + reason;
        return out;
    }
    out.bytes = std::move(bytes);
    return out;
}
