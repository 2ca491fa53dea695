// Prints a card's record and the payload sizes that are actually in the file.
#pragma once

#include <ostream>
#include <string>

// One "name: value" line per field, texts in UTF-8. Returns false, with a reason in error,
// when the card cannot be read.
bool showCard(const std::string& path, std::ostream& out, std::string& error);
