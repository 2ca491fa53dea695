// Descriptions of the page's windows, built from the game's own tables.
#include "pagetexts.h"

#include "game/cardcolour.h"
#include "game/companionwindows.h"
#include "game/gamewindowlayout.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace {

std::string Field(const char* name, const std::string& json) {
    return JsonString(name) + ":" + json;
}

std::string Number(int64_t value) {
    return std::to_string(value);
}

std::string Object(std::initializer_list<std::string> fields) {
    std::string json = "{";
    for (const std::string& field : fields)
        json += (json.size() > 1 ? "," : "") + field;
    return json + "}";
}

std::string Array(const std::vector<std::string>& items) {
    std::string json = "[";
    for (const std::string& item : items)
        json += (json.size() > 1 ? "," : "") + item;
    return json + "]";
}

std::string Key(const std::string& label) {
    const char key = AccessKey(label);
    return JsonString(key != 0 ? std::string(1, key) : std::string());
}

std::string NormalisedLines(const std::string& text, bool singleLine) {
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            c = '\n';
        }
        lines += singleLine && c == '\n' ? ' ' : c;
    }
    return lines;
}

} // namespace

std::string JsonString(const std::string& text) {
    std::string json = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            json += escaped;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

std::string CaptionJson(const std::string& caption, bool singleLine) {
    const std::string text = NormalisedLines(caption, singleLine);
    std::vector<std::string> runs;
    std::string plain;
    const auto flush = [&] {
        if (!plain.empty())
            runs.push_back("[" + JsonString(plain) + ",false]");
        plain.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            plain += text[i];
            continue;
        }
        // A lone "&" at the very end shows nothing; "&&" is "&", and a marked line break is one.
        if (++i >= text.size())
            break;
        if (text[i] == '&' || text[i] == '\n') {
            plain += text[i];
            continue;
        }
        // The marked character is underlined whole, however many bytes UTF-8 gives it.
        std::size_t length = 1;
        while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
            ++length;
        flush();
        runs.push_back("[" + JsonString(text.substr(i, length)) + ",true]");
        i += length - 1;
    }
    flush();
    return Array(runs);
}

std::string CssColour(uint32_t rgb) {
    char css[8];
    std::snprintf(css, sizeof css, "#%06x", rgb & 0xFFFFFFu);
    return JsonString(css);
}

std::string WindowDescription() {
    const GameWindowLayout& window = TheGameWindow();
    std::vector<std::string> menus;
    for (const Menu& menu : window.Menus) {
        std::vector<std::string> entries;
        for (const MenuEntry& entry : menu.Entries) {
            if (entry.IsSeparator()) {
                entries.push_back(Object({Field("separator", "true")}));
                continue;
            }
            entries.push_back(
                Object({Field("label", CaptionJson(entry.Label)), Field("key", Key(entry.Label)),
                        Field("command", Number(static_cast<int>(entry.Command))),
                        Field("functionKey", Number(entry.FunctionKey)),
                        Field("checkable", entry.Checkable ? "true" : "false")}));
        }
        menus.push_back(Object({Field("label", CaptionJson(menu.Label)), Field("key", Key(menu.Label)),
                                Field("entries", Array(entries))}));
    }
    std::vector<std::string> panels;
    for (const int32_t width : window.PanelWidths)
        panels.push_back(Number(width));

    const GreetingWindowText& g = TheGreetingWindow();
    const AboutBoxText& a = TheAboutBox();
    const ThumbnailWindowRule& t = TheThumbnailWindow();
    return Object({
        Field("title", JsonString(window.Title)),
        Field("clientWidth", Number(window.ClientWidth)),
        Field("clientHeight", Number(window.ClientHeight)),
        Field("statusBarHeight", Number(window.StatusBarHeight)),
        Field("panelWidths", Array(panels)),
        Field("tick", Number(window.TickMilliseconds)),
        Field("boardColour", CssColour(window.BoardColourBeforeCard)),
        Field("menus", Array(menus)),
        Field("greeting",
              Object({Field("title", JsonString(g.Title)), Field("width", Number(g.ClientWidth)),
                      Field("height", Number(g.ClientHeight)), Field("from", JsonString(g.FromLabel)),
                      Field("to", JsonString(g.ToLabel)), Field("message", JsonString(g.MessageLabel)),
                      Field("orderLine", JsonString(g.OrderLine)), Field("linkText", JsonString(g.LinkText)),
                      Field("linkAddress", JsonString(g.LinkAddress)),
                      Field("howToPlay", JsonString(g.HowToPlay)),
                      Field("scrambleKey", JsonString(g.ScrambleKey)),
                      Field("arrowKeys", JsonString(g.ArrowKeys)),
                      Field("startButton", JsonString(g.StartButton))})),
        Field("about",
              Object({Field("title", JsonString(a.Title)), Field("width", Number(a.ClientWidth)),
                      Field("height", Number(a.ClientHeight)), Field("product", JsonString(a.Product)),
                      Field("version", JsonString(a.Version)), Field("rights", JsonString(a.Rights)),
                      Field("linkText", JsonString(a.LinkText)),
                      Field("linkAddress", JsonString(a.LinkAddress)),
                      Field("jpegNotice", JsonString(a.JpegNotice)),
                      Field("okButton", JsonString(a.OkButton))})),
        Field("thumbnail",
              Object({Field("title", JsonString(t.Title)), Field("width", Number(t.FirstOuterWidth)),
                      Field("height", Number(t.FirstOuterHeight))})),
    });
}

std::string MessageDescription(const GameMessage& message, bool answered) {
    const char* icon = message.Icon == MessageIcon::Error      ? "error"
                       : message.Icon == MessageIcon::Question ? "question"
                                                               : "information";
    return Object({Field("text", JsonString(message.Text)), Field("title", JsonString(message.Title)),
                   Field("icon", JsonString(icon)),
                   Field("yesNo", message.Buttons == MessageButtons::YesNo ? "true" : "false"),
                   Field("answered", answered ? "true" : "false")});
}

std::string GreetingDescription(const GreetingTexts& texts) {
    return Object({Field("sender", CaptionJson(texts.Sender, true)),
                   Field("recipient", CaptionJson(texts.Recipient, true)),
                   Field("message", CaptionJson(texts.Message))});
}

std::string NumbersDescription(const NumericPicture& picture) {
    std::vector<std::string> squares;
    for (const NumericSquare& square : picture.Squares)
        squares.push_back(Object(
            {Field("left", Number(square.Cell.Left)), Field("top", Number(square.Cell.Top)),
             Field("width", Number(square.Cell.Width())), Field("height", Number(square.Cell.Height())),
             Field("colour", CssColour(ResolveCardColour(square.Colour, ClassicSystemColour))),
             Field("text", JsonString(square.Text))}));
    // The font's colour is 0x00BBGGRR, a card value without the system bit.
    return Object({Field("font", JsonString(picture.FontFamily)),
                   Field("fontPixels", Number(picture.FontPixels)),
                   Field("fontColour",
                         CssColour(ResolveCardColour(picture.FontColour & 0xFFFFFFu, ClassicSystemColour))),
                   Field("squares", Array(squares))});
}
