// Unpacking a gzip stream, for the texts the player carries compressed. Plain C++, no Windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The bytes a gzip member holds, or nothing when the stream is damaged: a wrong header, a code
// deflate does not know, a reference before the start, a length or a CRC that does not match.
// Nothing is read beyond the input, and nothing grows beyond limit bytes.
std::optional<std::string> Gunzip(std::string_view gz, std::size_t limit);
