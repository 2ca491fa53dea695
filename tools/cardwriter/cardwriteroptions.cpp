// Parses the card writer's command line.
#include "cardwriteroptions.h"

#include "card/codepage.h"

#include <charconv>

namespace {

std::optional<uint32_t> parseHex(std::string_view digits, std::size_t maxDigits) {
    if (digits.empty() || digits.size() > maxDigits)
        return std::nullopt;
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::optional<int> parseInRange(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// Converts a text to the card's code page; slot counts the NUL that ends the text.
std::optional<std::string> cardText(std::string_view option, std::string_view utf8, std::size_t slot,
                                    std::string& error) {
    auto converted = utf8ToWindows1252(utf8);
    if (!converted) {
        error = std::string(option) + " holds a character the card's Windows-1252 code page cannot store";
        return std::nullopt;
    }
    if (converted->find('\0') != std::string::npos) {
        error = std::string(option) + " must not hold a NUL character";
        return std::nullopt;
    }
    if (converted->size() >= slot) {
        error = std::string(option) + " is " + std::to_string(converted->size()) +
                " characters long; at most " + std::to_string(slot - 1) + " fit";
        return std::nullopt;
    }
    return converted;
}

} // namespace

std::optional<uint32_t> parseBackColor(std::string_view text) {
    if (text.starts_with('#')) {
        if (text.size() != 7)
            return std::nullopt;
        const auto rgb = parseHex(text.substr(1), 6);
        if (!rgb)
            return std::nullopt;
        const uint32_t red = *rgb >> 16 & 0xFF, green = *rgb >> 8 & 0xFF, blue = *rgb & 0xFF;
        return red | green << 8 | blue << 16;
    }
    if (text.starts_with("0x") || text.starts_with("0X"))
        return parseHex(text.substr(2), 8);
    return std::nullopt;
}

std::string expandLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            out += text[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

ParsedArguments parseCardWriterArguments(const std::vector<std::string>& args) {
    ParsedArguments result;
    CardWriterOptions o;
    std::string from, to, message;
    std::string& error = result.error;

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        if (name.starts_with("--")) {
            if (const auto eq = name.find('='); eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name.resize(eq);
            }
        }
        if (name == "--help" || name == "-h") {
            o.help = true;
            continue;
        }
        if (name == "--shared-runtime") {
            o.sharedRuntime = true;
            continue;
        }
        static const char* const kValued[] = {"--from",   "--to",     "--message", "--picture",    "--tune",
                                              "--cols",   "--rows",   "--mode",    "--back-color", "-o",
                                              "--output", "--player", "--show"};
        bool known = false;
        for (const char* v : kValued)
            known = known || name == v;
        if (!known) {
            error = "unknown option '" + args[i] + "' (see --help)";
            return result;
        }
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            error = name + " needs a value";
            return result;
        }

        if (name == "--from") {
            from = value;
        } else if (name == "--to") {
            to = value;
        } else if (name == "--message") {
            message = expandLineBreaks(value);
        } else if (name == "--picture") {
            o.picturePath = value;
        } else if (name == "--tune") {
            o.tunePath = value;
        } else if (name == "--player") {
            o.playerPath = value;
        } else if (name == "-o" || name == "--output") {
            o.outputPath = value;
        } else if (name == "--show") {
            o.showPath = value;
        } else if (name == "--back-color") {
            const auto color = parseBackColor(value);
            if (!color) {
                error =
                    "--back-color '" + value + "' is neither #RRGGBB nor a 0x value of up to 8 hex digits";
                return result;
            }
            o.backColor = *color;
        } else {
            const bool isMode = name == "--mode";
            const auto number = isMode ? parseInRange(value, 1, 3) : parseInRange(value, 3, 20);
            if (!number) {
                error =
                    name + " '" + value + "' must be a whole number from " + (isMode ? "1 to 3" : "3 to 20");
                return result;
            }
            (name == "--cols" ? o.cols : name == "--rows" ? o.rows : o.mode) = *number;
        }
    }

    if (o.help) {
        result.options = o;
        return result;
    }
    if (o.showPath.empty() && o.outputPath.empty()) {
        error = "no output file given (-o PATH); see --help";
        return result;
    }
    auto sender = cardText("--from", from, 128, error);
    if (!sender)
        return result;
    auto recipient = cardText("--to", to, 128, error);
    if (!recipient)
        return result;
    auto text = cardText("--message", message, 256, error);
    if (!text)
        return result;
    o.sender = std::move(*sender);
    o.recipient = std::move(*recipient);
    o.message = std::move(*text);
    result.options = std::move(o);
    return result;
}

std::string cardWriterHelp() {
    const std::string cols = std::to_string(kDefaultBoardCols), rows = std::to_string(kDefaultBoardRows),
                      mode = std::to_string(kDefaultBoardMode);
    return "Usage: tilvaro-card [OPTIONS] -o CARD\n"
           "       tilvaro-card --show CARD\n"
           "\n"
           "Makes a greeting card: a copy of the Tilvaro player with a tune, a picture and the\n"
           "card's texts and board settings appended. The card is marked executable.\n"
           "\n"
           "  --from TEXT         sender's name, up to 127 characters (default: empty)\n"
           "  --to TEXT           recipient's name, up to 127 characters (default: empty)\n"
           "  --message TEXT      greeting, up to 255 characters; \\n or a line feed starts a new\n"
           "                      line, \\\\ is a backslash (default: empty, the player's own greeting)\n"
           "  --picture FILE      a JPEG or BMP picture, told apart by content (default: none, a\n"
           "                      numeric puzzle)\n"
           "  --tune FILE         a Standard MIDI File (.mid) (default: none)\n"
           "  --cols N            board columns, 3 to 20 (default: " +
           cols +
           ")\n"
           "  --rows N            board rows, 3 to 20 (default: " +
           rows +
           ")\n"
           "  --mode N            board mode: 1 gap bottom-right, 2 random gap and a few stones,\n"
           "                      3 random gap and more stones (default: " +
           mode +
           ")\n"
           "  --back-color COLOR  #RRGGBB, or a raw 0x value with red in the low byte; the top bit\n"
           "                      set names a system colour (default: #808080)\n"
           "  --shared-runtime    make a small card for a computer that has the player's libraries\n"
           "                      installed (default: a portable card, which carries them)\n"
           "  --player FILE       the executable part to copy (default: tilvaro-portable beside this\n"
           "                      program, or tilvaro with --shared-runtime)\n"
           "  -o, --output CARD   the card to write\n"
           "  --show CARD         print the fields of CARD and the payload sizes found\n"
           "  -h, --help          show this help\n"
           "\n"
           "Texts are stored in the Windows-1252 code page. Exit status: 0 done, 1 an input or\n"
           "output problem, 2 a usage error.\n";
}
