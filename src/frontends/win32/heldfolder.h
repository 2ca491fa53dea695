// The run's private folder held for as long as the card runs, and the clean-up of the folders that
// cards ended by the task manager or a crash left behind.
#pragma once

#include <windows.h>
#include <string>

// Creates the lock file inside folder (a path ending in '\'), opened with no sharing at all: while
// this process lives nobody else can open it, and Windows closes it however the process ends.
// Returns INVALID_HANDLE_VALUE when it cannot be made.
HANDLE HoldFolder(const std::wstring& folder);

// Lets go of the folder: closes the lock and removes its file.
void ReleaseFolder(const std::wstring& folder, HANDLE lock);

// Removes from base (a path ending in '\') the folders cards left behind: a real folder, never a
// link or junction, named as the player names them, whose lock file nobody holds. Its files go,
// then the folder; a folder without a lock file is not a card's (or is still being made) and
// stays. Returns how many folders went.
int RemoveAbandonedFolders(const std::wstring& base);
