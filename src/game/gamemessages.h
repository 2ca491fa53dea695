// What a message box of the game shows and which answer it gives back.
#pragma once

#include <string>

enum class MessageIcon { Error, Question, Information };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct GameMessage {
    std::string Text;
    std::string Title;
    MessageIcon Icon = MessageIcon::Information;
    MessageButtons Buttons = MessageButtons::Ok;
};

// The application's own error display: the text ends with a full stop, under the application's
// title, with the error icon.
GameMessage ApplicationErrorMessage(const std::string& text);
