// What the maker remembers between runs: the folders last used for pictures, tunes and cards.
#pragma once

#include <QString>

// The names the settings are kept under, here and nowhere else.
inline constexpr const char* kMakerOrganisation = "Tilvaro";
inline constexpr const char* kMakerApplication = "tilvaro-maker";

enum class MakerFolder { Picture, Tune, Card };

// The folder last used for kind; the home folder before anything was chosen.
QString lastFolder(MakerFolder kind);
// Remembers the folder that holds filePath.
void rememberFolder(MakerFolder kind, const QString& filePath);
