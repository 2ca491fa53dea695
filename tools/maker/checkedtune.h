// A tune as the maker takes it: read from a regular file within a card's bound and checked by the
// player's own tune checker, so that a file the player would refuse is told at once.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct CheckedTune {
    // Set: why the tune cannot go on a card, in words that start in lower case ("this file is not a
    // MIDI tune"), to follow "This tune cannot go on a card: ".
    std::optional<std::string> fault;
    std::shared_ptr<const std::vector<char>> bytes; // the checked bytes, when there is no fault
};

// Reads and checks the tune at path. Opening never waits (a FIFO or a device is refused at once), but
// reading a large file takes its time, so it runs off the window's thread.
CheckedTune checkTune(const std::string& path);
