// The card file's name for its system and its way of travelling.
#include "cardmaking/cardplatform.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

bool endsWith(const std::string& text, const char* ending) {
    const std::string tail(ending);
    if (text.size() < tail.size())
        return false;
    return std::equal(
        tail.begin(), tail.end(), text.end() - static_cast<std::ptrdiff_t>(tail.size()), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
}

std::string withEnding(const std::string& name, const char* ending) {
    return endsWith(name, ending) ? name : name + ending;
}

} // namespace

std::string cardOutputPath(const std::string& requested, CardPlatform platform, bool zipped) {
    if (zipped)
        return withEnding(requested, ".zip");
    if (platform == CardPlatform::Web)
        return endsWith(requested, ".htm") ? requested : withEnding(requested, ".html");
    return platform == CardPlatform::Windows ? withEnding(requested, ".exe") : requested;
}

std::string zippedCardName(const std::string& archivePath, CardPlatform platform) {
    std::string name = archivePath.substr(archivePath.find_last_of('/') + 1);
    if (endsWith(name, ".zip"))
        name.resize(name.size() - 4);
    // Unpacked on Windows, a backslash or a colon would make folders or a stream of another file,
    // and the rest cannot be in a name at all; control characters are no name anywhere.
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || std::string_view("\\:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    }
    // "." and ".." are folders, and Windows drops a name's trailing dots and spaces.
    if (name.find_first_not_of(". ") == std::string::npos)
        name = "card";
    if (platform == CardPlatform::Web)
        return endsWith(name, ".htm") ? name : withEnding(name, ".html");
    return platform == CardPlatform::Windows ? withEnding(name, ".exe") : name;
}
