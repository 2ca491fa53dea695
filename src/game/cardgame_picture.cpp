// Turning the card's picture, or the numbered squares, into a laid-out board of the window's size.
#include "game/cardgame.h"
#include "game/gametexts.h"
#include "game/mediaplayer.h"
#include "game/numericpicture.h"

#include <utility>

namespace {

// Restores the normal cursor however preparation ends.
class BusyWhile {
public:
    explicit BusyWhile(GameFrontEnd& frontEnd) : frontEnd(frontEnd) { frontEnd.SetBusy(true); }
    ~BusyWhile() { frontEnd.SetBusy(false); }
    BusyWhile(const BusyWhile&) = delete;
    BusyWhile& operator=(const BusyWhile&) = delete;

private:
    GameFrontEnd& frontEnd;
};

} // namespace

bool CardGame::PreparePicture(const std::optional<BoardPicture>& picture) {
    SetTimer(false);
    // The board is laid out anew: what a solve showed of the whole picture is gone.
    laidOutCells.clear();
    bool ok = false;
    {
        BusyWhile busy(frontEnd);
        ok = LoadPicture(picture);
        if (ThumbnailShown)
            frontEnd.SetThumbnailPicture(ThumbnailBitmap.get());
    }
    Idle = true;
    if (ok) {
        // Until the board has first reached the screen the tune waits for it (BoardShown starts
        // it): starting the synthesizer and its device would compete with the first paint.
        if (boardShown && MusicOn && mediaPlayer != nullptr && mediaPlayer->Mode() != MediaMode::Playing)
            StartMusic();
        frontEnd.KeepOnWorkArea();
    }
    frontEnd.InvalidateBoard();
    UpdateStatusBar();
    return ok;
}

bool CardGame::LoadPicture(const std::optional<BoardPicture>& picture) {
    if (picture) {
        // The picture may be LoadedPicture itself, so it is copied before anything is released.
        const BoardPicture wanted = *picture;
        ReleasePicture();
        if (!ReadPicture(wanted))
            return false;
        frontEnd.FitWindowToPicture(PictureBitmap->Width, PictureBitmap->Height);
        LoadedPicture = wanted;
    }
    const bool ok = LayoutBoard();
    SetPlayMenusEnabled(PictureBitmap != nullptr);
    return ok;
}

void CardGame::ReleasePicture() {
    // The thumbnail must never paint a picture that is about to be freed.
    if (ThumbnailShown)
        frontEnd.SetThumbnailPicture(nullptr);
    PictureBitmap.reset();
    ThumbnailBitmap.reset();
    Idle = true;
}

std::optional<GamePicture> CardGame::ReadUnbevelledPicture(const BoardPicture& source) {
    std::optional<GamePicture> picture;
    if (source.Numbered()) {
        int32_t width = 0;
        int32_t height = 0;
        frontEnd.ScreenSize(width, height);
        const NumericPicture numbers =
            NumericPictureFor(width, height, Puzzle.Cols(), Puzzle.Rows(), TileColor1, TileColor2,
                              NumberFontFamily, NumberFontColor);
        if (numbers.Geometry.Cell > 0)
            picture = frontEnd.DrawNumericPicture(numbers);
    } else if (!source.Damaged) {
        picture = frontEnd.ReadPicture(source.Path, source.Kind);
    }
    if (picture && picture->Empty())
        picture.reset();
    return picture;
}

void CardGame::MakeThumbnail() {
    if (ThumbnailBitmap || !PictureBitmap || !LoadedPicture)
        return;
    std::optional<GamePicture> picture = ReadUnbevelledPicture(*LoadedPicture);
    if (picture && picture->Width == PictureBitmap->Width && picture->Height == PictureBitmap->Height)
        ThumbnailBitmap = std::make_unique<GamePicture>(std::move(*picture));
}

bool CardGame::ReadPicture(const BoardPicture& source) {
    std::optional<GamePicture> picture = ReadUnbevelledPicture(source);
    // Tiles of no width or height could neither be bevelled nor played.
    if (!picture || picture->Width < Puzzle.Cols() || picture->Height < Puzzle.Rows()) {
        ShowError(GameText::UnableToOpen + source.Name() + ".", GameText::ApplicationTitle);
        PictureBitmap.reset();
        ThumbnailBitmap.reset();
        LoadedPicture.reset();
        SetPlayMenusEnabled(false);
        UpdateStatusBar();
        return false;
    }
    PictureBitmap = std::make_unique<GamePicture>(std::move(*picture));
    // Only a thumbnail on screen needs the picture without its bevels. Otherwise it is read again
    // when the thumbnail is switched on, so a large picture is not held twice for a window that
    // most games never open.
    ThumbnailBitmap.reset();
    if (ThumbnailShown)
        ThumbnailBitmap = std::make_unique<GamePicture>(*PictureBitmap);
    return true;
}

bool CardGame::LayoutBoard() {
    if (!PictureBitmap)
        return false;
    Puzzle.Layout(PictureBitmap->View(), BoardMode);
    frontEnd.InvalidateBoard();
    return true;
}
