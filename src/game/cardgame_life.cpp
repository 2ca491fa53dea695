// The game's life: the private folder and the click at creation, the card read and unpacked at
// the first showing, the tune and the greeting once the board is seen, everything removed at exit.
#include "card/codepage.h"
#include "game/cardgame.h"
#include "game/clock.h"
#include "game/gametexts.h"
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
        throw std::runtime_error(GameText::NoTemporaryFolder);
    return folder + name;
}

// The names recipients find the payloads under.
const char* UnpackedName(CardPictureKind kind) {
    return kind == CardPictureKind::Bmp ? "tilvaro.bmp" : "tilvaro.jpg";
}

} // namespace

void CardGame::FormCreate() {
    // The window is being built: an error here is shown and the game goes on without the click.
    try {
        TempDir = files.CreatePrivateFolder();
        const std::vector<uint8_t> click = frontEnd.ClickSound();
        if (click.empty())
            throw std::runtime_error(GameText::NoClickSound);
        ClickFile = JoinPath(TempDir, "click.wav");
        files.WriteWholeFile(ClickFile, click.data(), click.size());
    } catch (const std::exception& e) {
        ClickFile.clear();
        ShowApplicationError(e.what());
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
            EndWithoutBoard(GameText::CardUnreadable, GameText::ApplicationTitle);
            return false;
        }

        Puzzle.SetSize(trailer->BoardCols, trailer->BoardRows);
        BoardMode = trailer->BoardMode;
        BackColor = trailer->BackColor;
        frontEnd.SetGreetingTexts(
            {CardText(trailer->Sender), CardText(trailer->Recipient),
             trailer->Message.empty() ? DefaultGreeting() : CardText(trailer->Message)});

        // Without a picture, PictureFile stays the numbered squares.
        const CardPictureKind kind = card.pictureKind();
        if (kind != CardPictureKind::None) {
            if (card.picture.failed()) {
                EndWithoutBoard(GameText::PictureDamaged, GameText::CardTitle);
                return false;
            }
            // A picture cut short, or one whose header the player refuses, is written out as it is and
            // then fails to open as any damaged one, with no decoder asked.
            PictureFile = BoardPicture{kind, JoinPath(TempDir, UnpackedName(kind)), !card.pictureDecodable};
            files.WriteWholeFile(PictureFile.Path, card.picture.bytes.data(), card.picture.bytes.size());
        }

        if (trailer->MusicSize == 0) {
            frontEnd.SetMenuEnabled(GameCommand::MusicOn, false);
        } else {
            // A tune cut short is no failure: it is written out and played, and bytes that are no
            // tune simply do not sound.
            if (card.tune.failed()) {
                EndWithoutBoard(GameText::TuneDamaged, GameText::CardTitle);
                return false;
            }
            MusicFile = JoinPath(TempDir, "tilvaro.mid");
            files.WriteWholeFile(MusicFile, card.tune.bytes.data(), card.tune.bytes.size());
            frontEnd.SetMenuChecked(GameCommand::MusicOn, MusicOn);
            if (mediaPlayer != nullptr)
                mediaPlayer->FileName = MusicFile;
        }
        frontEnd.SetMenuChecked(GameCommand::SoundOn, SoundOn);
        // The payloads are in their files now; a large picture's bytes need not stay.
        card = CardRead{};

        PreparePicture(PictureFile);
        return true;
    } catch (const std::exception& e) {
        ShowApplicationError(e.what());
        return false;
    }
}

void CardGame::BoardShown() {
    boardShown = true;
    if (HasTune())
        StartMusic();
    // After any box the start-up raised, so the greeting never comes up over it.
    AfterBoxes([this] { frontEnd.ShowGreeting(); });
}

void CardGame::EndWithoutBoard(const std::string& text, const std::string& title) {
    // The window shows the empty board behind the message.
    frontEnd.InvalidateBoard();
    ShowError(text, title);
    SetPlayMenusEnabled(false);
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
    if (!PictureFile.Path.empty())
        files.RemoveFile(PictureFile.Path);
    if (!TempDir.empty())
        files.RemoveEmptyFolder(TempDir);
}

void CardGame::Exit1Click() {
    frontEnd.CloseWindow();
}

void CardGame::AboutMenuClick() {
    frontEnd.ShowAbout();
}
