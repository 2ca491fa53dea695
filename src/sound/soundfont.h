// Finding the General MIDI soundfont that the tune player loads.
#pragma once

#include <string>
#include <vector>

// The places a Debian desktop keeps a General MIDI soundfont, the small one first:
// the default-GM links may point at a 140 MB font that takes seconds to load.
// $TILVARO_SOUNDFONT, when set, comes before them all.
std::vector<std::string> defaultSoundFonts();

// The first candidate that is a readable file, or an empty string when there is none.
std::string findSoundFont(const std::vector<std::string>& candidates = defaultSoundFonts());
