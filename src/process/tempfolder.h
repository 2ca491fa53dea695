// A private folder for one run's unpacked files, so no other user or other card can touch them.
#pragma once

#include <string>

// Makes a new folder with mode 0700 inside $TMPDIR (else /tmp) and returns its path with a
// trailing '/'. Throws std::runtime_error with a readable text when it cannot be made.
std::string createPrivateTempFolder();

// Removes the folder when it is empty; false (and nothing else) otherwise.
bool removeEmptyFolder(const std::string& path);

// Removes the files directly inside the folder, then the folder. Only for a folder of our own:
// whatever is in it was put there by this run.
void removeFolderAndFiles(const std::string& path);

// Has removeFolderAndFiles(path) run when the process ends through exit() with the folder still
// there. Qt ends the program that way when the display goes away, past every window's own
// clean-up. One folder for the process: a later call replaces the earlier one.
void removeFolderAtExit(const std::string& path);

// Writes bytes to path, replacing a regular file of that name but never following a symlink.
// Throws std::runtime_error with a readable text on failure.
void writeWholeFile(const std::string& path, const void* data, std::size_t size);
