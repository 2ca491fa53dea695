// The companion windows' one description.
#include "game/companionwindows.h"

#include "buildsettings.h"

const GreetingWindowText& TheGreetingWindow() {
    static const GreetingWindowText text{
        "Zentrafo Lite - Rendering Puzzle...",
        371,
        285,
        "From:",
        "To:",
        "Message:",
        "LabelSender",
        "LabelRecipient",
        "Zentrafo Lite",
        "You can order the full version of Tilvaro from",
        MakerWebAddress,
        MakerWebAddress,
        "How to play?",
        "F2: scramble pieces",
        "Arrow key: move pieces",
        "Start the game",
    };
    return text;
}

const AboutBoxText& TheAboutBox() {
    static const AboutBoxText text{
        "About",
        313,
        188,
        "Tilvaro Lite - Brindlewood Edition",
        std::string("Version ") + TilvaroVersion,
        RightsNotice,
        std::string("Orvenda (") + MakerWebAddress + ")",
        std::string(MakerWebAddress) + "/index.html",
        "This software is based in part on the work of the Independent JPEG Group.",
        "OK",
    };
    return text;
}

const ThumbnailWindowRule& TheThumbnailWindow() {
    static const ThumbnailWindowRule rule{"Thumbnail", 172, 151, true};
    return rule;
}

WindowPoint InWorkAreaCorner(const TRect& workArea, int32_t outerWidth, int32_t outerHeight) {
    return WindowPoint{workArea.Right - outerWidth - 1, workArea.Bottom - outerHeight - 1};
}
