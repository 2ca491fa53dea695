// Reading a card's inputs: regular files only, never more than a bound.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Reads the whole of path into bytes. Refuses at once what is not a regular file (a device, a
// FIFO, a folder: opened without waiting for a writer) and a file of limit bytes or more, so
// nothing larger is ever held. what names the input in the reason ("picture", "tune").
std::optional<std::string> readInputFile(const std::string& what, const std::string& path, uint64_t limit,
                                         std::vector<uint8_t>& bytes);

// Opens path for reading if it is a regular file; the descriptor, or -1 with reason set.
int openRegularFile(const std::string& what, const std::string& path, uint64_t& size, std::string& reason);
