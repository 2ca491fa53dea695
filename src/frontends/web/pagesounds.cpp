// Wave files from the page's file system handed to Web Audio, which decodes each once; event
// sounds by name to the page.
#include "pagesounds.h"

#include "pagelibrary.h"

#include <cstdio>
#include <vector>

void PageSounds::playFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return;
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    if (!bytes.empty())
        js_play_wave(path.c_str(), bytes.data(), bytes.size());
}

void PageSounds::playEvent(const std::string& name) {
    js_play_event(name.c_str());
}
