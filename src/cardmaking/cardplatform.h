// Which system a card is made for: the executable part it starts from and what its picture may be.
#pragma once

#include <string>

// A web card is a page that opens in any browser.
enum class CardPlatform { Linux, Windows, Web };

// The file the writer writes: a Windows card is a program only with its ".exe", a web card a page
// with its ".html", and a card sent in a zip archive is the archive, "NAME.zip"; the name asked for
// gets the ending it lacks. A Windows card's name loses the ending of a picture, a document or a
// tune before its ".exe" (see disguisingEnding).
std::string cardOutputPath(const std::string& requested, CardPlatform platform, bool zipped = false);

// The endings a Windows card's name asked for carries before ".exe" that make it pass for a
// picture, a document or a tune where Explorer hides extensions ("photo.jpg.exe" shows as
// "photo.jpg", the classic look of a malicious attachment): ".jpg" for "photo.jpg" and for
// "photo.jpg.exe", ".jpg.png" for "a.jpg.png". Empty when there are none.
std::string disguisingEnding(const std::string& requested);

// The card's own name inside its archive: the archive's file name without ".zip" (and with ".exe"
// for Windows), with "_" for each character that some system cannot hold in a name (control
// characters, \ : * ? " < > |), and "card" for a name of nothing but dots and spaces.
std::string zippedCardName(const std::string& archivePath, CardPlatform platform);
