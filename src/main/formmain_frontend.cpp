// What the game asks of the Qt window: menus, status panels, message boxes, the companion windows.
#include "about/tformabout.h"
#include "desktop/dialogs.h"
#include "desktop/tilvaroapplication.h"
#include "main/boardview.h"
#include "main/formmain.h"
#include "main/gameimages.h"
#include "orgwnd/torgwindow.h"
#include "progress/tformprogress.h"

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

void TFormMain::SetStatusText(int panel, const std::string& text) {
    if (panel >= 0 && panel < 3)
        StatusPanels[panel]->setText(Text(text));
}

QAction* TFormMain::MenuAction(MenuItem item) const {
    switch (item) {
    case MenuItem::Scramble:
        return ScrambleMenu;
    case MenuItem::Unscramble:
        return UnscrambleMenu;
    case MenuItem::ShowThumbnail:
        return ShowthumbnailMenu;
    case MenuItem::MusicOn:
        return MusiconMenu;
    case MenuItem::SoundOn:
        return SoundonMenu;
    }
    return nullptr;
}

void TFormMain::SetMenuEnabled(MenuItem item, bool enabled) {
    MenuAction(item)->setEnabled(enabled);
}

void TFormMain::SetMenuChecked(MenuItem item, bool checked) {
    MenuAction(item)->setChecked(checked);
}

MessageAnswer TFormMain::ShowMessage(const std::string& text, const std::string& title, MessageIcon icon,
                                     MessageButtons buttons) {
    return dialogs.showMessage(this, Text(text), Text(title), icon, buttons);
}

void TFormMain::ShowApplicationError(const std::string& text) {
    if (auto* app = dynamic_cast<TilvaroApplication*>(QCoreApplication::instance()))
        app->ShowException(Text(text));
    else
        dialogs.showMessage(this, Text(text), QStringLiteral("Tilvaro"), MessageIcon::Error, MessageButtons::Ok);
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
    OrgWindow = std::make_unique<TOrgWindow>(this, [this] {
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
    TFormAbout box(this, shell);
    box.exec();
}

void TFormMain::CloseWindow() {
    close();
}
