// Which file holds this run's card.
#pragma once

#include <string>

// The card a portable card's launcher handed over, or else the program's own file, named through
// /proc/self/exe. Both are valid whatever bytes the file's name holds (a name that is not UTF-8 has
// no faithful QString) and even after it was renamed.
std::string CardFilePath();
