// Play control: the menus' game commands, mouse and keys, the elapsed clock and its pause, the win.
#include "main/boardview.h"
#include "game/elapsedtime.h"
#include "main/formmain.h"
#include "orgwnd/torgwindow.h"
#include "platform/dialogs.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

void TFormMain::SetBoardMode(int32_t mode) {
    BoardMode = (mode < 1 || mode > 3) ? 3 : mode;
}

void TFormMain::ScrambleMenuClick() {
    // After a solve that showed the whole picture, the gap and the stones come back first.
    if (!laidOutCells.empty()) {
        std::size_t i = 0;
        for (int32_t r = 0; r < Puzzle->Rows(); ++r) {
            for (int32_t c = 0; c < Puzzle->Cols(); ++c) {
                TTombol& tile = Puzzle->Tile(c, r);
                tile.Number = laidOutCells[i].Number;
                tile.Visible = laidOutCells[i].Visible;
                ++i;
            }
        }
        laidOutCells.clear();
    }
    Puzzle->Scramble();
    Idle = false;
    Timer->start();
    const uint32_t t = Now();
    StartTick = t;
    StopTick = t;
    DrawBoard();
}

void TFormMain::UnscrambleMenuClick() {
    // A copy: preparation replaces LoadedPicture while it reads.
    const std::optional<QString> path = LoadedPicture;
    PreparePicture(path);
}

void TFormMain::ShowthumbnailMenuClick() {
    if (OrgWindow) {
        OrgWindow.reset();
        ShowthumbnailMenu->setChecked(false);
        return;
    }
    OrgWindow = std::make_unique<TOrgWindow>(this, [this] {
        if (OrgWindow)
            ShowthumbnailMenuClick();
    });
    MakeThumbnail();
    OrgWindow->SetPicture(ThumbnailBitmap.get());
    OrgWindow->show();
    // The arrow keys belong to the game, not to the thumbnail.
    raise();
    activateWindow();
    ShowthumbnailMenu->setChecked(true);
}

void TFormMain::FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
    (void)button;
    (void)shift;
    // Without a picture there is no game to start.
    if (!PictureBitmap)
        return;
    if (Idle) {
        if (dialogs.showMessage(this, QStringLiteral("Do you want to scramble the puzzle?"),
                                QStringLiteral("Tilvaro"), MessageIcon::Question,
                                MessageButtons::YesNo) == MessageAnswer::Yes)
            ScrambleMenuClick();
        return;
    }
    for (int32_t row = 0; row < Puzzle->Rows(); ++row) {
        for (int32_t col = 0; col < Puzzle->Cols(); ++col) {
            const TTombol& tile = Puzzle->Tile(col, row);
            if (tile.Number != 0 && tile.Dest.Contains(x, y)) {
                SlideTiles(tile.Col, tile.Row, col, row);
                return;
            }
        }
    }
}

void TFormMain::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
    (void)shift;
    if (Idle)
        return;
    int32_t col = Puzzle->GapCol();
    int32_t row = Puzzle->GapRow();
    switch (key) {
    case Qt::Key_Left:
        ++col;
        break;
    case Qt::Key_Up:
        ++row;
        break;
    case Qt::Key_Right:
        --col;
        break;
    case Qt::Key_Down:
        --row;
        break;
    default:
        return;
    }
    SlideTiles(col, row, col, row);
}

void TFormMain::keyPressEvent(QKeyEvent* event) {
    const uint32_t arrived = Now();
    if (!keyBacklog.Admit(static_cast<uint32_t>(event->timestamp()), arrived))
        return;
    int key = event->key();
    FormKeyDown(key, event->modifiers());
    keyBacklog.Handled(arrived, Now());
}

void TFormMain::TimerTimer() {
    const uint32_t s = (Now() - StartTick) / 1000;
    if (s == LastSecond || Idle)
        return;
    StatusPanels[0]->setText(QString::fromStdString(ElapsedPanelText(static_cast<int32_t>(s))));
    LastSecond = s;
}

void TFormMain::UpdateStatusBar() {
    StatusPanels[1]->setText(QString::fromStdString(BoardSizePanelText(Puzzle->Cols(), Puzzle->Rows())));
    const int32_t seconds = Idle ? static_cast<int32_t>(StopTick - StartTick) / 1000
                                 : static_cast<int32_t>((Now() - StartTick) / 1000);
    StatusPanels[0]->setText(QString::fromStdString(ElapsedPanelText(seconds)));
}

void TFormMain::PuzzleSolved() {
    Timer->stop();
    StopTick = Now();
    UpdateStatusBar();
    const int32_t seconds = static_cast<int32_t>(StopTick - StartTick) / 1000;
    dialogs.showMessage(this, QString::fromStdString(CongratulationText(seconds)), QStringLiteral("Zentrafo"),
                        MessageIcon::Information, MessageButtons::Ok);
}

void TFormMain::PauseClock() {
    if (Idle)
        return;
    Timer->stop();
    StopTick = Now();
}

void TFormMain::ResumeClock() {
    if (Idle)
        return;
    Timer->start();
    StartTick = StartTick + (Now() - StopTick);
}

bool TFormMain::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        ResumeClock();
    else if (event->type() == QEvent::WindowDeactivate)
        PauseClock();
    return QMainWindow::event(event);
}
