// tilvaro-gen-photo KIND WIDTH HEIGHT OUT: writes one of the camera-shaped test pictures.
#include "commandline.h"
#include "photomaker.h"

#include <charconv>
#include <cstdio>
#include <string>

// Checks the arguments, has makePhoto build the whole picture in memory and only then opens OUT,
// so a refused size or kind leaves an existing file untouched. The exit status is 2 for a bad
// command line, including a kind for which makePhoto returns no bytes, and 1 for a failed write.
int main(int argc, char** argv) {
    int width = 0, height = 0;
    // Both sides must lie from 1 to 20000, so 0 and 20001 end in the usage text before makePhoto
    // runs.
    const auto number = [](const char* text, int& value) {
        const std::string s(text);
        return std::from_chars(s.data(), s.data() + s.size(), value).ec == std::errc() && value > 0 &&
               value <= 20000;
    };
    if (auto done = answerHelpOrRefuse(argc, argv, "KIND WIDTH HEIGHT OUT"))
        return *done;
    if (argc != 5 || !number(argv[2], width) || !number(argv[3], height)) {
        std::fprintf(stderr, "usage: tilvaro-gen-photo KIND WIDTH HEIGHT OUT\nkinds:");
        for (const auto& k : photoKinds())
            std::fprintf(stderr, " %s", k.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    const auto bytes = makePhoto(argv[1], width, height);
    if (bytes.empty()) {
        std::fprintf(stderr, "tilvaro-gen-photo: unknown kind '%s'\n", argv[1]);
        return 2;
    }
    std::FILE* out = std::fopen(argv[4], "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
        std::fclose(out) != 0) {
        std::perror(argv[4]);
        return 1;
    }
    return 0;
}
