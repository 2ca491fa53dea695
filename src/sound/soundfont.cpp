// Finding the General MIDI soundfont that the tune player loads.
#include "sound/soundfont.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

std::vector<std::string> defaultSoundFonts() {
    std::vector<std::string> candidates;
    // A portable card's runtime carries its own soundfont and names it here.
    if (const char* carried = std::getenv("TILVARO_SOUNDFONT"); carried && *carried)
        candidates.emplace_back(carried);
    for (const char* installed : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                                  "/usr/share/sounds/sf3/default-GM.sf3"})
        candidates.emplace_back(installed);
    return candidates;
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
