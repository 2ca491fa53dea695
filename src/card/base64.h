// Base64 (the standard alphabet, with padding), as a web card carries its bytes inside the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

std::string base64Encode(const uint8_t* data, std::size_t size);
// nullopt when text holds anything but base64 (white space is skipped).
std::optional<std::vector<uint8_t>> base64Decode(std::string_view text);
