// A private folder for one run's unpacked files, so no other user or other card can touch them.
#pragma once

#include <string>

// Makes a new folder with mode 0700 inside $TMPDIR (else /tmp) and returns its path with a
// trailing '/'. Throws std::runtime_error with a readable text when it cannot be made.
std::string createPrivateTempFolder();

// Removes the folder when it is empty; false (and nothing else) otherwise.
bool removeEmptyFolder(const std::string& path);

// Writes bytes to path, replacing a regular file of that name but never following a symlink.
// Throws std::runtime_error with a readable text on failure.
void writeWholeFile(const std::string& path, const void* data, std::size_t size);
