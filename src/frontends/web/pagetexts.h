// What the page shows, described for pagelibrary.js as JSON: the game window with its menus, the
// companion windows, a message box, the greeting's card texts and the numbered squares. Every text
// comes from the game; the page only lays it out. A caption is a list of [text, underlined] runs:
// "&" marks the access key as it does on the desktop.
#pragma once

#include "game/gamefrontend.h"
#include "game/gamemessages.h"
#include "game/numericpicture.h"

#include <string>

std::string JsonString(const std::string& text);
// A caption's runs; singleLine turns its line breaks into spaces.
std::string CaptionJson(const std::string& caption, bool singleLine = false);
std::string WindowDescription();
// answered: the game waits for the answer (tv_answer); the application's own error display does not.
std::string MessageDescription(const GameMessage& message, bool answered = true);
std::string GreetingDescription(const GreetingTexts& texts);
std::string NumbersDescription(const NumericPicture& picture);
std::string CssColour(uint32_t rgb);
