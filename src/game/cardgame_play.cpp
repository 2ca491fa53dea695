// Play control: the game commands, mouse and keys, the elapsed clock and its pause, the win.
#include "game/cardgame.h"
#include "game/elapsedtime.h"
#include "game/gametexts.h"

void CardGame::ScrambleMenuClick() {
    // After a solve that showed the whole picture, the gap and the stones come back first.
    RestoreLaidOutCells();
    Puzzle.Scramble();
    Idle = false;
    SetTimer(true);
    const uint32_t t = Now();
    StartTick = t;
    StopTick = t;
    frontEnd.InvalidateBoard();
}

void CardGame::UnscrambleMenuClick() {
    // A copy: preparation replaces LoadedPicture while it reads.
    const std::optional<BoardPicture> picture = LoadedPicture;
    PreparePicture(picture);
}

void CardGame::ShowthumbnailMenuClick() {
    if (ThumbnailShown) {
        ThumbnailShown = false;
        frontEnd.HideThumbnail();
        ThumbnailBitmap.reset();
        frontEnd.SetMenuChecked(GameCommand::ShowThumbnail, false);
        return;
    }
    ThumbnailShown = true;
    MakeThumbnail();
    frontEnd.ShowThumbnail(ThumbnailBitmap.get());
    frontEnd.SetMenuChecked(GameCommand::ShowThumbnail, true);
}

void CardGame::ThumbnailClosed() {
    if (ThumbnailShown)
        ShowthumbnailMenuClick();
}

void CardGame::HandleMouse(int32_t x, int32_t y) {
    // Without a picture there is no game to start.
    if (!PictureBitmap)
        return;
    if (Idle) {
        ShowBox(GameMessage{GameText::ScrambleQuestion, GameText::ApplicationTitle, MessageIcon::Question,
                            MessageButtons::YesNo},
                [this](MessageAnswer answer) {
                    if (answer == MessageAnswer::Yes && PictureBitmap && Idle)
                        ScrambleMenuClick();
                });
        return;
    }
    for (int32_t row = 0; row < Puzzle.Rows(); ++row) {
        for (int32_t col = 0; col < Puzzle.Cols(); ++col) {
            const TTombol& tile = Puzzle.Tile(col, row);
            if (tile.Number != 0 && tile.Dest.Contains(x, y)) {
                SlideTiles(tile.Col, tile.Row, col, row);
                return;
            }
        }
    }
}

void CardGame::HandleKey(ArrowKey key, uint32_t pressed, bool autoRepeat) {
    const uint32_t arrived = Now();
    if (!keyBacklog.Admit(pressed, arrived, autoRepeat))
        return;
    if (!Idle) {
        int32_t col = Puzzle.GapCol();
        int32_t row = Puzzle.GapRow();
        switch (key) {
        case ArrowKey::Left:
            ++col;
            break;
        case ArrowKey::Up:
            ++row;
            break;
        case ArrowKey::Right:
            --col;
            break;
        case ArrowKey::Down:
            --row;
            break;
        }
        SlideTiles(col, row, col, row);
        // The backlog hears how long the slide took once it is over.
        if (slide) {
            slide->KeyArrived = arrived;
            return;
        }
    }
    keyBacklog.Handled(arrived, Now());
}

void CardGame::TimerTimer() {
    const uint32_t s = (Now() - StartTick) / 1000;
    if (s == LastSecond || Idle)
        return;
    frontEnd.SetStatusText(StatusPanel::ElapsedTime, ElapsedPanelText(static_cast<int32_t>(s)));
    LastSecond = s;
}

void CardGame::UpdateStatusBar() {
    frontEnd.SetStatusText(StatusPanel::BoardSize, BoardSizePanelText(Puzzle.Cols(), Puzzle.Rows()));
    const int32_t seconds = Idle ? static_cast<int32_t>(StopTick - StartTick) / 1000
                                 : static_cast<int32_t>((Now() - StartTick) / 1000);
    frontEnd.SetStatusText(StatusPanel::ElapsedTime, ElapsedPanelText(seconds));
}

void CardGame::PuzzleSolved() {
    SetTimer(false);
    StopTick = Now();
    UpdateStatusBar();
    const int32_t seconds = static_cast<int32_t>(StopTick - StartTick) / 1000;
    ShowBox(GameMessage{CongratulationText(seconds), GameText::CardTitle, MessageIcon::Information,
                        MessageButtons::Ok});
}

void CardGame::PauseClock() {
    if (Idle)
        return;
    SetTimer(false);
    StopTick = Now();
}

void CardGame::ResumeClock() {
    if (Idle)
        return;
    SetTimer(true);
    StartTick = StartTick + (Now() - StopTick);
}

void CardGame::FocusGained() {
    ResumeClock();
}

void CardGame::FocusLost() {
    PauseClock();
}
