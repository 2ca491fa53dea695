// Parses the maker's command line.
#include "makeroptions.h"

// Goes through the arguments once, collecting flags, and stops at the first unknown one.
MakerOptions parseMakerArguments(const std::vector<std::string>& args) {
    MakerOptions o;
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else {
            // Flags already read stay set: "--help --bad" returns both help and an error, so a
            // caller must look at error first.
            o.error = "unknown option '" + arg + "' (see --help)";
            return o;
        }
    }
    return o;
}

// The text ends with its own line break, so it is printed as it stands.
std::string makerHelp() {
    return "Usage: tilvaro-maker [OPTIONS]\n"
           "\n"
           "Opens the Tilvaro Card Maker: a window for making a greeting card from a picture, a\n"
           "tune and a few words, with previews of the board and the greeting as the recipient\n"
           "will see them. \"Try the card\" starts the card at once; \"Save card...\" writes it.\n"
           "The card is a copy of the Tilvaro player beside this program, as tilvaro-card makes it.\n"
           "\n"
           "  -h, --help    show this help\n"
           "  --version     show the version\n";
}
