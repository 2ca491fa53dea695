// The maker's command line: it opens a window, so there is little to ask for.
#pragma once

#include <string>
#include <vector>

struct MakerOptions {
    bool help = false;
    bool version = false;
    std::string error; // set: the arguments are wrong, and why
};

// args excludes the program name.
MakerOptions parseMakerArguments(const std::vector<std::string>& args);

std::string makerHelp();
