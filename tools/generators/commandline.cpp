// Looks at every argument before the program reads any as a file.
#include "commandline.h"

#include <cstdio>
#include <cstring>

std::optional<int> answerHelpOrRefuse(int argc, char** argv, const char* usage,
                                      std::initializer_list<const char*> known) {
    const char* program = argc > 0 ? argv[0] : "generator";
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::printf("usage: %s %s\n", program, usage);
            return 0;
        }
        if (arg[0] != '-' || arg[1] == '\0')
            continue;
        bool taken = false;
        for (const char* option : known)
            taken = taken || std::strcmp(arg, option) == 0;
        if (taken) {
            ++i; // its value, which may be anything
            continue;
        }
        std::fprintf(stderr, "%s: unknown option '%s'\nusage: %s %s\n", program, arg, program, usage);
        return 2;
    }
    return std::nullopt;
}
