// The game's own messages and the titles of its boxes, written once for every front end.
#pragma once

namespace GameText {

// The product's own name, which the game window's title and the player's own greeting carry.
inline constexpr const char* ProductName = "Tilvaro Lite";
// The application's title: its error display and its questions carry it.
inline constexpr const char* ApplicationTitle = "Tilvaro";
// The boxes that speak of the card's payloads and of a solve.
inline constexpr const char* CardTitle = "Zentrafo";

inline constexpr const char* ScrambleQuestion = "Do you want to scramble the puzzle?";
inline constexpr const char* ExitQuestion = "Do you really want to exit this program?";
inline constexpr const char* CardUnreadable = "Cannot read the image. Please contact your vendor.";
inline constexpr const char* PictureDamaged =
    "Cannot read the image because the exe file could be corrupted.";
inline constexpr const char* TuneDamaged = "Cannot read the image because the midi file could be corrupted.";
// Followed by the picture's path and a full stop.
inline constexpr const char* UnableToOpen = "Unable to open ";
// What that message calls the numbered squares, should they ever fail to draw.
inline constexpr const char* NumberedBoardName = "Numeric";
inline constexpr const char* NoTemporaryFolder = "The temporary folder could not be created.";
inline constexpr const char* NoClickSound = "Cannot load the click sound.";
// The program's own resources do not match the mark it was built with.
inline constexpr const char* ProgramDamaged = "This program is damaged.";
inline constexpr const char* UnknownError = "An unknown error occurred";

} // namespace GameText
