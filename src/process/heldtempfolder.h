// The run's private folder held by a lock for as long as the card runs, and the clean-up of the
// folders that cards killed before their own clean-up left behind.
#pragma once

#include <string>

// Makes the private folder as createPrivateTempFolder does and holds a lock on a file in it until
// the process ends, however it ends: the kernel lets go of the lock even after a kill -9, which is
// how a later card tells a folder still in use from one left behind. One folder for the process.
std::string createHeldTempFolder();

// Lets go of the lock of the folder createHeldTempFolder made and removes its lock file, so that
// the folder can be removed once the card has removed its own files from it.
void releaseHeldTempFolder(const std::string& folder);

// Removes from base the folders that cards left behind: a real folder (never a link) named as
// createHeldTempFolder names them, owned by this user and closed to others, holding a lock file
// that nobody holds. Its files go, then the folder. A folder without a lock file is not one of a
// card's (or is still being made) and stays, as does anything inside a folder that is itself a
// folder. Returns how many folders went.
int removeAbandonedTempFolders(const std::string& base);
