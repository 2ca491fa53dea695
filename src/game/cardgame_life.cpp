// The game's life: the private folder and the click at creation, the card read and unpacked at
// the first showing, the tune and the greeting once the board is seen, everything removed at exit.
#include "card/codepage.h"
#include "game/cardgame.h"
#include "game/clock.h"
#include "game/mediaplayer.h"
#include "game/numericpicture.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace {

std::string CardText(const std::string& bytes) {
    return windows1252ToUtf8(bytes);
}

std::string JoinPath(const std::string& folder, const char* name) {
    // Without the private folder there is nowhere safe to unpack to.
    if (folder.empty())
        throw std::runtime_error("The temporary folder could not be created.");
    return folder + name;
}

bool IsNumeric(const std::string& path) {
    if (path.size() != 7)
        return false;
    const char* word = "numeric";
    for (std::size_t i = 0; i < path.size(); ++i)
        if ((path[i] | 0x20) != word[i])
            return false;
    return true;
}

} // namespace

void CardGame::FormCreate() {
    // The window is being built: an error here is shown and the game goes on without the click.
    try {
        TempDir = files.CreatePrivateFolder();
        const std::vector<uint8_t> click = frontEnd.ClickSound();
        if (click.empty())
            throw std::runtime_error("Cannot load the click sound.");
        ClickFile = JoinPath(TempDir, "click.wav");
        files.WriteWholeFile(ClickFile, click.data(), click.size());
    } catch (const std::exception& e) {
        ClickFile.clear();
        frontEnd.ShowApplicationError(e.what());
    }
    Puzzle.SeedRandom(static_cast<uint32_t>(clock.secondsSince1970()));
}

bool CardGame::FormShow() {
    if (!FirstShow)
        return false;
    FirstShow = false;
    TileColor1 = kCardSquareColour1;
    TileColor2 = kCardSquareColour2;
    NumberFontFamily = kCardNumberFont;
    NumberFontColor = kCardNumberColour;
    try {
        CardRead card = files.ReadCard();
        const std::optional<CardTrailer>& trailer = card.trailer;
        if (!trailer) {
            EndWithoutBoard("Cannot read the image. Please contact your vendor.", "Tilvaro");
            return false;
        }

        Puzzle.SetSize(trailer->BoardCols, trailer->BoardRows);
        BoardMode = trailer->BoardMode;
        BackColor = trailer->BackColor;
        frontEnd.SetGreetingTexts({CardText(trailer->Sender), CardText(trailer->Recipient),
                                   trailer->Message.empty() ? DefaultGreeting() : CardText(trailer->Message)});

        if (trailer->PictureSize == 0) {
            PictureFile = "Numeric";
        } else {
            if (card.picture.failed()) {
                EndWithoutBoard("Cannot read the image because the exe file could be corrupted.", "Zentrafo");
                return false;
            }
            PictureFile = JoinPath(TempDir, trailer->PictureIsBmp != 0 ? "tilvaro.bmp" : "tilvaro.jpg");
            files.WriteWholeFile(PictureFile, card.picture.bytes.data(), card.picture.bytes.size());
        }

        if (trailer->MusicSize == 0) {
            frontEnd.SetMenuEnabled(MenuItem::MusicOn, false);
        } else {
            if (card.tune.failed()) {
                EndWithoutBoard("Cannot read the image because the midi file could be corrupted.", "Zentrafo");
                return false;
            }
            MusicFile = JoinPath(TempDir, "tilvaro.mid");
            files.WriteWholeFile(MusicFile, card.tune.bytes.data(), card.tune.bytes.size());
            frontEnd.SetMenuChecked(MenuItem::MusicOn, MusicOn);
            if (mediaPlayer != nullptr)
                mediaPlayer->FileName = MusicFile;
        }
        frontEnd.SetMenuChecked(MenuItem::SoundOn, SoundOn);
        // The payloads are in their files now; a large picture's bytes need not stay.
        card = CardRead{};

        PreparePicture(PictureFile);
        return true;
    } catch (const std::exception& e) {
        frontEnd.ShowApplicationError(e.what());
        return false;
    }
}

void CardGame::BoardShown() {
    if (HasTune())
        StartMusic();
    frontEnd.ShowGreeting();
}

void CardGame::EndWithoutBoard(const std::string& text, const std::string& title) {
    // The window shows the empty board behind the message.
    frontEnd.InvalidateBoard();
    ShowError(text, title);
    SetPlayMenusEnabled(false);
}

bool CardGame::FormCloseQuery() {
    return frontEnd.ShowMessage("Do you really want to exit this program?", "Tilvaro", MessageIcon::Question,
                                MessageButtons::YesNo) == MessageAnswer::Yes;
}

void CardGame::FormClose() {
    if (mediaPlayer != nullptr) {
        try {
            mediaPlayer->Close();
        } catch (...) {
            // A device that will not close is of no further concern: the program is ending.
        }
    }
    if (!ClickFile.empty())
        files.RemoveFile(ClickFile);
    if (!MusicFile.empty())
        files.RemoveFile(MusicFile);
    if (!PictureFile.empty() && !IsNumeric(PictureFile))
        files.RemoveFile(PictureFile);
    if (!TempDir.empty())
        files.RemoveEmptyFolder(TempDir);
}

void CardGame::Exit1Click() {
    frontEnd.CloseWindow();
}

void CardGame::AboutMenuClick() {
    frontEnd.ShowAbout();
}
