// Checking a tune before it is played: a Standard MIDI File walked event by event, so a damaged
// tune is refused with a reason and never reaches the synthesizer.
#pragma once

#include <string>
#include <vector>

// Why the bytes are no playable Standard MIDI File, or an empty string when they are.
std::string checkStandardMidiFile(const std::vector<char>& bytes);

// Reads the tune at path and checks it; throws MediaError with the reason when it cannot be played.
std::vector<char> readCheckedTune(const std::string& path);
