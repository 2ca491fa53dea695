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

// What a recipient opens as a picture, a document or a tune without a second thought.
constexpr const char* kDisguises[] = {
    ".jpg",  ".jpeg", ".jpe", ".jfif", ".png", ".gif",  ".bmp", ".tif",  ".tiff", ".webp", ".heic", ".heif",
    ".avif", ".ico",  ".svg", ".pdf",  ".doc", ".docx", ".odt", ".rtf",  ".txt",  ".xls",  ".xlsx", ".ods",
    ".ppt",  ".pptx", ".odp", ".csv",  ".htm", ".html", ".mid", ".midi", ".mp3",  ".wav",  ".mp4",  ".mov"};

std::string withoutEnding(const std::string& name, const char* ending) {
    return endsWith(name, ending) ? name.substr(0, name.size() - std::string_view(ending).size()) : name;
}

// The Windows card's name as asked for without its ".exe", and how much of its end is disguise.
std::size_t disguiseLength(const std::string& base) {
    const std::size_t fileStart = base.find_last_of('/') + 1;
    std::size_t end = base.size();
    for (bool found = true; found;) {
        found = false;
        for (const char* ending : kDisguises) {
            const std::size_t length = std::string_view(ending).size();
            // Never the whole name: ".jpg" alone stays a name, if an odd one.
            if (end >= fileStart + length + 1 && endsWith(base.substr(0, end), ending)) {
                end -= length;
                found = true;
                break;
            }
        }
    }
    return base.size() - end;
}

} // namespace

std::string cardOutputPath(const std::string& requested, CardPlatform platform, bool zipped) {
    if (zipped)
        return withEnding(requested, ".zip");
    if (platform == CardPlatform::Web)
        return endsWith(requested, ".htm") ? requested : withEnding(requested, ".html");
    if (platform != CardPlatform::Windows)
        return requested;
    const std::string base = withoutEnding(requested, ".exe");
    const std::string exe = base.size() < requested.size() ? requested.substr(base.size()) : ".exe";
    return base.substr(0, base.size() - disguiseLength(base)) + exe;
}

std::string disguisingEnding(const std::string& requested) {
    const std::string base = withoutEnding(requested, ".exe");
    return base.substr(base.size() - disguiseLength(base));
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
    return platform == CardPlatform::Windows ? cardOutputPath(name, platform) : name;
}
