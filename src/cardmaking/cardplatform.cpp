// The card file's name for its system.
#include "cardmaking/cardplatform.h"

#include <algorithm>
#include <cctype>

std::string cardOutputPath(const std::string& requested, CardPlatform platform) {
    if (platform != CardPlatform::Windows)
        return requested;
    std::string ending = requested.size() >= 4 ? requested.substr(requested.size() - 4) : std::string();
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ending == ".exe" ? requested : requested + ".exe";
}
