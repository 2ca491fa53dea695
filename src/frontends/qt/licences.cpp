// Finding and printing the licences, with no window and no Qt: a recipient asks this of a card
// on any terminal, even without a desktop.
#include "frontends/qt/licences.h"

#include "buildsettings.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

int PrintLicences() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    for (const std::filesystem::path& candidate :
         {folder / "share/licences.txt", (folder / LicencesFromPlayer).lexically_normal()}) {
        std::ifstream in(candidate, std::ios::binary);
        if (!in)
            continue;
        std::cout << in.rdbuf();
        std::cout.flush();
        return std::cout ? 0 : 1;
    }
    std::fprintf(stderr,
                 "tilvaro: this player has no list of licences beside it (looked for %s/share/licences.txt); "
                 "a portable card or an installed player has one.\n",
                 folder.c_str());
    return 1;
}
