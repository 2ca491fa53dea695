// Telling the person why a card cannot open.
#pragma once

// Writes the message to standard error and, when there is a display and the desktop has zenity,
// kdialog or xmessage, shows it in a window and waits until it is closed.
void explainFailure(const char* message);
