// Which system a card is made for: the executable part it starts from and what its picture may be.
#pragma once

#include <string>

enum class CardPlatform { Linux, Windows };

// A Windows card is a program only with its ".exe"; the name asked for gets it when it lacks it.
std::string cardOutputPath(const std::string& requested, CardPlatform platform);
