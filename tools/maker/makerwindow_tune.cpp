// The tune: chosen, dropped or typed, read and checked off the window's thread with the player's own
// tune checker, and heard through the player's own tune player from a private copy of what was
// checked, so that nothing the window's thread opens can keep it waiting.
#include "game/mediaplayer.h"
#include "makersettings.h"
#include "makerwindow.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString kPlaying = QStringLiteral("Playing");

QString sentence(const std::string& words) {
    QString text = QString::fromStdString(words);
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

void MakerWindow::browseTune() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Choose a tune"), lastFolder(MakerFolder::Tune),
                                     QStringLiteral("MIDI tunes (*.mid *.midi *.MID *.MIDI);;All files (*)"));
    if (!path.isEmpty())
        chooseTune(path);
}

void MakerWindow::chooseTune(const QString& path) {
    stopTune();
    tunePath->setText(path);
    chosenTune = path;
    checkedTune.reset();
    checkedTunePath.clear();
    forgetTuneCopy();
    if (!path.isEmpty())
        rememberFolder(MakerFolder::Tune, path);
    if (path.isEmpty()) {
        setNote(tuneNote, QString(), false);
        mendFaults();
        updateTuneButtons();
        Q_EMIT tuneReady();
        return;
    }
    startCheckingTune();
}

void MakerWindow::startCheckingTune() {
    // One check at a time; a tune chosen meanwhile is checked when the running one ends.
    if (checkingTune)
        return;
    checkingTune = true;
    checkingTunePath = chosenTune;
    tuneWatcher->setFuture(QtConcurrent::run([file = chosenTune.toStdString()] { return checkTune(file); }));
    setNote(tuneNote, QStringLiteral("Checking the tune…"), false);
    updateTuneButtons();
    updateWorking();
}

void MakerWindow::tuneChecked() {
    CheckedTune result = tuneWatcher->result();
    checkingTune = false;
    updateWorking();
    if (checkingTunePath != chosenTune) {
        // Another tune, or none, was chosen while this one was checked.
        if (!chosenTune.isEmpty())
            startCheckingTune();
        else
            goOnOnceChecked();
        return;
    }
    checkedTunePath = checkingTunePath;
    checkedTune = std::move(result);
    if (checkedTune->fault)
        setNote(tuneNote,
                QStringLiteral("This tune cannot go on a card: ") +
                    QString::fromStdString(*checkedTune->fault),
                true);
    else
        setNote(tuneNote, QString(), false);
    mendFaults();
    updateTuneButtons();
    Q_EMIT tuneReady();
    goOnOnceChecked();
}

std::optional<QString> MakerWindow::tuneFault() const {
    if (chosenTune.isEmpty() || !checkedTune || checkedTunePath != chosenTune || !checkedTune->fault)
        return std::nullopt;
    return QStringLiteral("The tune cannot go on a card: %1. Choose another tune, or No tune.")
        .arg(QString::fromStdString(*checkedTune->fault));
}

QString MakerWindow::tuneCopy(QString& problem) {
    if (!copiedTune.isEmpty())
        return copiedTune;
    if (!privateFolder) {
        // Made by mkdtemp: a folder of mode 0700 nobody else can put a file into.
        auto folder =
            std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("tilvaro-maker-XXXXXX")));
        if (!folder->isValid()) {
            problem =
                QStringLiteral("The tune cannot be played: no private folder could be made for it (%1).")
                    .arg(folder->errorString());
            return {};
        }
        privateFolder = std::move(folder);
    }
    // A new name for each tune: the player may still hold the last one open.
    const QString path = privateFolder->filePath(QStringLiteral("tune-%1.mid").arg(++tuneCopies));
    QFile file(path);
    const std::vector<char>& bytes = *checkedTune->bytes;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !file.flush()) {
        problem = QStringLiteral("The tune cannot be played: %1.").arg(file.errorString());
        file.remove();
        return {};
    }
    copiedTune = path;
    return copiedTune;
}

void MakerWindow::forgetTuneCopy() {
    if (copiedTune.isEmpty())
        return;
    if (tunePlayer)
        tunePlayer->Close();
    QFile::remove(copiedTune);
    copiedTune.clear();
}

void MakerWindow::playTune() {
    if (!checkedTune || checkedTunePath != chosenTune || !checkedTune->bytes)
        return;
    QString problem;
    const QString copy = tuneCopy(problem);
    if (copy.isEmpty()) {
        setNote(tuneNote, problem, true);
        return;
    }
    try {
        if (!tunePlayer)
            tunePlayer = makeTunePlayer();
        // Set again each time: closing the window lets go of it.
        tunePlayer->OnNotify = [this] { tuneNotified(); };
        tunePlayer->FileName = copy.toStdString();
        tunePlayer->Open();
        tunePlayer->Play();
        playAsked = true;
        setNote(tuneNote, kPlaying, false);
    } catch (const MediaError& e) {
        setNote(tuneNote, QStringLiteral("The tune cannot be played: ") + sentence(e.what()), true);
    }
    updateTuneButtons();
}

void MakerWindow::stopTune() {
    if (!tunePlayer || tunePlayer->Mode() != MediaMode::Playing)
        return;
    playAsked = false;
    try {
        tunePlayer->Stop();
    } catch (const MediaError& e) {
        setNote(tuneNote, QStringLiteral("The tune cannot be stopped: ") + sentence(e.what()), true);
    }
    if (tuneNote->text() == kPlaying)
        setNote(tuneNote, QString(), false);
    updateTuneButtons();
}

void MakerWindow::tuneNotified() {
    if (tunePlayer && playAsked && tunePlayer->Mode() != MediaMode::Playing) {
        playAsked = false;
        if (tunePlayer->Mode() == MediaMode::NotReady) {
            // The player let go of the tune without being asked: it found no sound device, or its
            // synthesizer could not start, which opening the tune again tells.
            try {
                tunePlayer->Open();
                setNote(tuneNote,
                        QStringLiteral("Nothing can be heard: the computer has no sound device the maker can "
                                       "use. The card still carries the tune."),
                        true);
            } catch (const MediaError& e) {
                setNote(tuneNote, QStringLiteral("The tune cannot be played: ") + sentence(e.what()), true);
            }
        } else if (tuneNote->text() == kPlaying) {
            setNote(tuneNote, QString(), false);
        }
    }
    updateTuneButtons();
}

void MakerWindow::updateTuneButtons() {
    const bool playing = tunePlayer && tunePlayer->Mode() == MediaMode::Playing;
    const bool playable = checkedTune && checkedTunePath == chosenTune && checkedTune->bytes;
    playButton->setEnabled(playable && !playing);
    stopButton->setEnabled(playing);
}
