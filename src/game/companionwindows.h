// The windows beside the game window, as every front end shows them: the greeting, the About box
// and the thumbnail, with their texts, links, sizes and where they go.
#pragma once

#include "game/placement.h"

#include <cstdint>
#include <string>

struct GreetingWindowText {
    std::string Title;
    int32_t ClientWidth = 0;
    int32_t ClientHeight = 0;
    std::string FromLabel;
    std::string ToLabel;
    std::string MessageLabel;
    // What the three texts read before the card's are given.
    std::string SenderBeforeCard;
    std::string RecipientBeforeCard;
    std::string MessageBeforeCard;
    std::string OrderLine;
    // The maker's address, shown as a link that opens it.
    std::string LinkText;
    std::string LinkAddress;
    std::string HowToPlay;
    std::string ScrambleKey;
    std::string ArrowKeys;
    // Hides the greeting; the game itself starts with the scramble key.
    std::string StartButton;
};

struct AboutBoxText {
    std::string Title;
    int32_t ClientWidth = 0;
    int32_t ClientHeight = 0;
    std::string Product;
    std::string Version;
    std::string Rights;
    std::string LinkText;
    std::string LinkAddress;
    std::string JpegNotice;
    std::string OkButton;
};

struct ThumbnailWindowRule {
    std::string Title;
    // The outer size before a picture is given; with one the client area is half the picture's size.
    int32_t FirstOuterWidth = 0;
    int32_t FirstOuterHeight = 0;
    // The window opens beside the game window, which keeps the keyboard: the arrow keys move tiles.
    bool GameWindowKeepsTheKeys = true;

    int32_t ClientWidthFor(int32_t pictureWidth) const { return pictureWidth / 2; }
    int32_t ClientHeightFor(int32_t pictureHeight) const { return pictureHeight / 2; }
};

const GreetingWindowText& TheGreetingWindow();
const AboutBoxText& TheAboutBox();
const ThumbnailWindowRule& TheThumbnailWindow();

// The thumbnail's top-left corner: in the work area's bottom-right corner, with a one-pixel strip
// of the desktop left showing right of and below it.
WindowPoint InWorkAreaCorner(const TRect& workArea, int32_t outerWidth, int32_t outerHeight);
