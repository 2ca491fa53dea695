// The application's error display, as every front end shows it.
#include "game/gamemessages.h"

#include "game/gametexts.h"

GameMessage ApplicationErrorMessage(const std::string& text) {
    std::string shown = text;
    if (!shown.empty() && shown.back() != '.')
        shown += '.';
    return GameMessage{shown, GameText::ApplicationTitle, MessageIcon::Error, MessageButtons::Ok};
}
