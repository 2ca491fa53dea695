// The tune: chosen, dropped or typed, and heard through the player's own tune player.
#include "makersettings.h"
#include "makerwindow.h"
#include "game/mediaplayer.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

void MakerWindow::browseTune() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Choose a tune"), lastFolder(MakerFolder::Tune),
                                     QStringLiteral("MIDI tunes (*.mid *.midi *.MID);;All files (*)"),
                                     nullptr, QFileDialog::DontUseNativeDialog);
    if (!path.isEmpty())
        chooseTune(path);
}

void MakerWindow::chooseTune(const QString& path) {
    stopTune();
    tunePath->setText(path);
    chosenTune = path;
    if (!path.isEmpty())
        rememberFolder(MakerFolder::Tune, path);
    tuneNote->clear();
    updateTuneButtons();
}

void MakerWindow::playTune() {
    if (chosenTune.isEmpty())
        return;
    try {
        if (!tunePlayer) {
            tunePlayer = makeTunePlayer();
            tunePlayer->OnNotify = [this] { tuneNotified(); };
        }
        tunePlayer->FileName = chosenTune.toStdString();
        tunePlayer->Open();
        tunePlayer->Play();
        tuneNote->setText(QStringLiteral("Playing"));
    } catch (const MediaError& e) {
        tuneNote->setText(QString::fromStdString(e.what()));
    }
    updateTuneButtons();
}

void MakerWindow::stopTune() {
    if (!tunePlayer || tunePlayer->Mode() != MediaMode::Playing)
        return;
    try {
        tunePlayer->Stop();
    } catch (const MediaError& e) {
        tuneNote->setText(QString::fromStdString(e.what()));
    }
    updateTuneButtons();
}

void MakerWindow::tuneNotified() {
    if (tunePlayer && tunePlayer->Mode() != MediaMode::Playing &&
        tuneNote->text() == QStringLiteral("Playing"))
        tuneNote->clear();
    updateTuneButtons();
}

void MakerWindow::updateTuneButtons() {
    const bool playing = tunePlayer && tunePlayer->Mode() == MediaMode::Playing;
    playButton->setEnabled(!chosenTune.isEmpty() && !playing);
    stopButton->setEnabled(playing);
}
