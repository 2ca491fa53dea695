// What a message box of the game shows and which answer it gives back.
#pragma once

enum class MessageIcon { Error, Question, Information };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };
