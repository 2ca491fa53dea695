// Parses the card writer's command line.
#include "cardwriteroptions.h"

#include "cardmaking/cardtext.h"
#include "picture/picturefault.h"

#include <charconv>
#include <functional>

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
    CardTextCheck check = checkCardText(option, utf8, slot);
    if (!check.bytes)
        error = std::move(check.problem);
    return std::move(check.bytes);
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

std::optional<PictureSize> parseFitBox(std::string_view text) {
    const auto x = text.find_first_of("xX");
    if (x == std::string_view::npos)
        return std::nullopt;
    const auto width = parseInRange(text.substr(0, x), 1, kMaxPictureSide);
    const auto height = parseInRange(text.substr(x + 1), 1, kMaxPictureSide);
    if (!width || !height)
        return std::nullopt;
    return PictureSize{*width, *height};
}

ParsedArguments parseCardWriterArguments(const std::vector<std::string>& args) {
    ParsedArguments result;
    std::string& error = result.error;
    CardWriterOptions o;
    CardRequest& card = o.card;
    std::string from, to, message;

    // Every option in one table: its names, whether it takes a value, and what it sets. A new
    // option is one more row.
    struct Option {
        std::vector<std::string_view> names;
        bool takesValue;
        std::function<bool(const std::string& value)> apply; // false: error is set
    };
    const auto number = [&error](const std::string& name, const std::string& value, int low, int high,
                                 int& into) {
        const auto n = parseInRange(value, low, high);
        if (!n)
            error = name + " '" + value + "' must be a whole number from " + std::to_string(low) + " to " +
                    std::to_string(high);
        else
            into = *n;
        return n.has_value();
    };
    const auto path = [](std::string& into) {
        return [&into](const std::string& v) { return into = v, true; };
    };
    const std::vector<Option> table = {
        {{"--help", "-h"}, false, [&](const std::string&) { return o.help = true; }},
        {{"--version"}, false, [&](const std::string&) { return o.version = true; }},
        {{"--shared-runtime"}, false, [&](const std::string&) { return card.sharedRuntime = true; }},
        {{"--zip"}, false, [&](const std::string&) { return card.zipped = true; }},
        {{"--from"}, true, path(from)},
        {{"--to"}, true, path(to)},
        {{"--message"}, true, [&](const std::string& v) { return message = expandLineBreaks(v), true; }},
        {{"--picture"}, true, path(card.picturePath)},
        {{"--tune"}, true, path(card.tunePath)},
        {{"--player"}, true, path(card.playerPath)},
        {{"--for"},
         true,
         [&](const std::string& v) {
             if (v == "linux" || v == "windows" || v == "web") {
                 card.platform = v == "windows" ? CardPlatform::Windows
                                 : v == "web"   ? CardPlatform::Web
                                                : CardPlatform::Linux;
                 return true;
             }
             error = "--for '" + v + "' is none of linux, windows and web";
             return false;
         }},
        {{"-o", "--output"}, true, path(card.outputPath)},
        {{"--show"}, true, path(o.showPath)},
        {{"--cols"}, true, [&](const std::string& v) { return number("--cols", v, 3, 20, card.cols); }},
        {{"--rows"}, true, [&](const std::string& v) { return number("--rows", v, 3, 20, card.rows); }},
        {{"--mode"}, true, [&](const std::string& v) { return number("--mode", v, 1, 3, card.mode); }},
        {{"--back-color"},
         true,
         [&](const std::string& v) {
             const auto color = parseBackColor(v);
             if (!color)
                 error = "--back-color '" + v + "' is neither #RRGGBB nor a 0x value of up to 8 hex digits";
             else
                 card.backColor = *color;
             return color.has_value();
         }},
        {{"--fit"},
         true,
         [&](const std::string& v) {
             const auto box = parseFitBox(v);
             if (!box)
                 error = "--fit '" + v + "' is not WIDTHxHEIGHT with each side from 1 to " +
                         std::to_string(kMaxPictureSide);
             else
                 card.fit = PictureFit{true, *box};
             return box.has_value();
         }},
        {{"--no-fit"}, false, [&](const std::string&) { return card.fit.enabled = false, true; }},
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        if (name.starts_with("--")) {
            if (const auto eq = name.find('='); eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name.resize(eq);
            }
        }
        const Option* option = nullptr;
        for (const Option& candidate : table)
            for (std::string_view n : candidate.names)
                if (n == name)
                    option = &candidate;
        if (option == nullptr) {
            error = "unknown option '" + args[i] + "' (see --help)";
            return result;
        }
        std::string value;
        if (!option->takesValue) {
            if (inlineValue) {
                error = name + " takes no value";
                return result;
            }
        } else if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            error = name + " needs a value";
            return result;
        }
        if (!option->apply(value))
            return result;
    }

    if (o.help || o.version) {
        result.options = o;
        return result;
    }
    if (o.showPath.empty() && card.outputPath.empty()) {
        error = "no output file given (-o PATH); see --help";
        return result;
    }
    if (card.sharedRuntime && card.platform != CardPlatform::Linux) {
        error = std::string("--shared-runtime is for Linux cards; a ") +
                (card.platform == CardPlatform::Web ? "web" : "Windows") + " card needs no runtime";
        return result;
    }
    auto sender = cardText("--from", from, kSenderSlot, error);
    if (!sender)
        return result;
    auto recipient = cardText("--to", to, kRecipientSlot, error);
    if (!recipient)
        return result;
    auto text = cardText("--message", message, kMessageSlot, error);
    if (!text)
        return result;
    card.sender = std::move(*sender);
    card.recipient = std::move(*recipient);
    card.message = std::move(*text);
    result.options = std::move(o);
    return result;
}

std::string cardWriterHelp() {
    const std::string cols = std::to_string(kDefaultBoardCols), rows = std::to_string(kDefaultBoardRows),
                      mode = std::to_string(kDefaultBoardMode);
    const PictureSize box = defaultFitBox();
    const std::string fit = std::to_string(box.width) + "x" + std::to_string(box.height);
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
           "  --picture FILE      a JPEG, PNG, HEIC, WebP, GIF, TIFF or BMP picture, told apart by\n"
           "                      content (default: none, a numeric puzzle)\n"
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
           "  --fit WxH           shrink a larger picture to fit WIDTH x HEIGHT pixels, keeping its\n"
           "                      shape (default: " +
           fit +
           ", so the whole game window shows on a\n"
           "                      1366 x 768 laptop)\n"
           "  --no-fit            keep the picture's own size, neither shrunk nor enlarged\n"
           "  --shared-runtime    make a small card for a computer that has the player's libraries\n"
           "                      installed (default: a portable card, which carries them)\n"
           "  --for SYSTEM        linux, windows or web: the system the card opens on (default:\n"
           "                      linux); a Windows card is named CARD.exe and needs nothing\n"
           "                      installed, and a picture's or a document's ending on CARD\n"
           "                      (photo.jpg) is dropped; a web card is one page, CARD.html, that\n"
           "                      opens in any browser, on a phone or a tablet too, and asks the\n"
           "                      network for nothing\n"
           "  --player FILE       the executable part to copy (default: the installed or built\n"
           "                      tilvaro-portable, tilvaro with --shared-runtime, tilvaro.exe for\n"
           "                      Windows, the page tilvaro-web.html for the web)\n"
           "  --zip               write the card inside a zip archive, CARD.zip, which keeps its\n"
           "                      permission to run through e-mail and chat\n"
           "  -o, --output CARD   the card to write\n"
           "  --show CARD         print the fields of CARD and the payload sizes found\n"
           "  -h, --help          show this help\n"
           "  --version           show the version\n"
           "\n"
           "A JPEG or BMP picture is checked with the player's own decoders; a PNG, HEIC, WebP,\n"
           "GIF or TIFF one (a screenshot, a phone's photo) is converted to the card's JPEG, a\n"
           "GIF's first frame, transparent parts laid on the background colour. A picture is\n"
           "turned upright by the orientation it records and shrunk to the --fit size with an area\n"
           "filter; one narrower than the game window's menus and status bar (" +
           std::to_string(kNarrowestGameWindow) +
           " pixels) is\n"
           "enlarged smoothly until they show whole. A scaled picture takes the closest size that\n"
           "divides by the columns and the rows, so no strip of background shows. A JPEG or BMP\n"
           "that needs none of this goes on the card byte for byte, a changed or converted one as\n"
           "a JPEG of quality 92 without chroma subsampling (a BMP stays a 24-bit BMP). A card for\n"
           "Windows carries the same picture as a card for Linux; a web card gets the same JPEG\n"
           "when its own uses a coding browsers do not read (arithmetic, lossless, 12-bit).\n"
           "\n"
           "Texts are stored in the Windows-1252 code page, every & doubled so that the card shows\n"
           "it as typed (it counts twice). Exit status: 0 done, 1 an input or output problem, 2 a\n"
           "usage error.\n";
}
