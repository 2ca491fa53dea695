// What the game asks of the Qt window: menus, status panels, message boxes, the companion windows.
#include "frontends/qt/aboutbox.h"
#include "desktop/dialogs.h"
#include "frontends/qt/boardview.h"
#include "frontends/qt/gamewindow.h"
#include "frontends/qt/gameimages.h"
#include "frontends/qt/thumbnailwindow.h"
#include "frontends/qt/greetingwindow.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

namespace {

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

} // namespace

void TFormMain::SetBusy(bool busy) {
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void TFormMain::ScreenSize(int32_t& width, int32_t& height) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen != nullptr ? screen->geometry().size() : QSize(0, 0);
    width = size.width();
    height = size.height();
}

void TFormMain::SetTimerRunning(bool running) {
    if (running)
        Timer->start();
    else
        Timer->stop();
}

void TFormMain::RequestBeat(uint32_t delay) {
    BeatTimer->start(static_cast<int>(delay));
}

void TFormMain::SetStatusText(StatusPanel panel, const std::string& text) {
    StatusPanels[static_cast<int>(panel)]->setText(Text(text));
}

QAction* TFormMain::MenuAction(GameCommand item) const {
    switch (item) {
    case GameCommand::Scramble:
        return ScrambleMenu;
    case GameCommand::Unscramble:
        return UnscrambleMenu;
    case GameCommand::Exit:
        return Exit1;
    case GameCommand::ShowThumbnail:
        return ShowthumbnailMenu;
    case GameCommand::MusicOn:
        return MusiconMenu;
    case GameCommand::SoundOn:
        return SoundonMenu;
    case GameCommand::About:
        return AboutMenu;
    }
    return nullptr;
}

void TFormMain::SetMenuEnabled(GameCommand item, bool enabled) {
    MenuAction(item)->setEnabled(enabled);
}

void TFormMain::SetMenuChecked(GameCommand item, bool checked) {
    MenuAction(item)->setChecked(checked);
}

void TFormMain::ShowMessage(const GameMessage& message) {
    const MessageAnswer answer =
        dialogs.showMessage(this, Text(message.Text), Text(message.Title), message.Icon, message.Buttons);
    Game->MessageAnswered(answer);
}

void TFormMain::SetGreetingTexts(const GreetingTexts& texts) {
    greetingTexts = texts;
    if (FormProgress != nullptr)
        FormProgress->ShowCardTexts(Text(texts.Sender), Text(texts.Recipient), Text(texts.Message));
}

void TFormMain::ShowGreeting() {
    if (FormProgress == nullptr && makeFormProgress) {
        FormProgress = makeFormProgress();
        if (FormProgress != nullptr && greetingTexts)
            FormProgress->ShowCardTexts(Text(greetingTexts->Sender), Text(greetingTexts->Recipient),
                                        Text(greetingTexts->Message));
    }
    if (FormProgress != nullptr)
        FormProgress->show();
}

void TFormMain::ShowThumbnail(const GamePicture* picture) {
    OrgWindow = std::make_unique<ThumbnailWindow>(this, [this] {
        if (OrgWindow)
            Game->ThumbnailClosed();
    });
    SetThumbnailPicture(picture);
    OrgWindow->show();
    // The arrow keys belong to the game, not to the thumbnail.
    raise();
    activateWindow();
}

void TFormMain::SetThumbnailPicture(const GamePicture* picture) {
    thumbnailImage = picture != nullptr ? ImageView(*picture) : QImage();
    if (OrgWindow)
        OrgWindow->SetPicture(thumbnailImage.isNull() ? nullptr : &thumbnailImage);
}

void TFormMain::HideThumbnail() {
    OrgWindow.reset();
    thumbnailImage = QImage();
}

void TFormMain::ShowAbout() {
    AboutBox box(this, shell);
    box.exec();
}

void TFormMain::CloseWindow() {
    // The game asks from within its own calls; the close comes once they have returned.
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}
