// Finding the General MIDI soundfont that the tune player loads.
#include "platform/soundfont.h"

#include <sys/stat.h>
#include <unistd.h>

std::vector<std::string> defaultSoundFonts() {
    return {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
            "/usr/share/sounds/sf3/default-GM.sf3"};
}

std::string findSoundFont(const std::vector<std::string>& candidates) {
    for (const auto& path : candidates) {
        struct stat info {};
        // stat follows the alternatives links, so a dangling default-GM link is passed over.
        if (!path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(path.c_str(), R_OK) == 0)
            return path;
    }
    return {};
}
