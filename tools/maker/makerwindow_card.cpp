// The card: the background colour, and writing it off the window's thread to try or to keep.
#include "cardmaking/cardmaker.h"
#include "desktop/systemcolors.h"
#include "makersettings.h"
#include "makerwindow.h"
#include "trialcards.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>
#include <utility>

// Picks the card's background colour and carries a save or a trial from button press to finished
// card. browseSave and tryCard first wait for running checks and stop at a fault already known;
// both then reach startCard, which takes a request from the fields and has makeCard run on a
// worker thread. cardDone takes the result back into the window, starting a trial card or
// recording a save. The two halves share cardPath, cardIsTrial, savingState and writing, which
// describe one card at a time. closeWhenSaved carries a pending close through the save.
QString MakerWindow::linesOf(const std::vector<std::string>& lines) {
    QStringList out;
    for (const std::string& line : lines)
        out << QString::fromStdString(line);
    return out.join(QLatin1Char('\n'));
}

void MakerWindow::browseBackColor() {
    const QColor chosen =
        QColorDialog::getColor(colorFromCardValue(cardBackColor), this, QStringLiteral("Background colour"),
                               QColorDialog::DontUseNativeDialog);
    // A cancelled dialog returns an invalid colour, and the old one stays. Red goes in the low
    // byte: red 0x12, green 0x34, blue 0x56 give 0x563412.
    if (chosen.isValid())
        setBackColor(static_cast<uint32_t>(chosen.red()) | static_cast<uint32_t>(chosen.green()) << 8 |
                     static_cast<uint32_t>(chosen.blue()) << 16);
}

void MakerWindow::setBackColor(uint32_t value) {
    cardBackColor = value;
    const QColor colour = colorFromCardValue(value);
    QPixmap swatch(16, 16);
    swatch.fill(colour);
    colorButton->setIcon(QIcon(swatch));
    colorButton->setToolTip(
        QStringLiteral("Choose the colour around the board and in its gap (now %1)").arg(colour.name()));
    // A picture's transparent parts are laid on the background, so it is prepared again.
    if (prepared && prepared->transparent && prepared->backColor != value)
        startPreparing();
    else
        drawPreview();
}

// mayClose sets closeWhenSaved before calling this, so a fault or a cancelled dialog has to clear
// it, or some later save would close the window unasked. The return for running checks leaves it
// set, because goOnOnceChecked calls here again.
void MakerWindow::browseSave() {
    if (waitForChecks(AfterChecks::Save))
        return;
    // A card that cannot be made is said so before anything is asked.
    if (const std::optional<KnownFault> fault = knownFault()) {
        closeWhenSaved = false;
        showProblem(QStringLiteral("No card was made: ") + fault->text, fault->cause);
        Q_EMIT cardFinished(false);
        return;
    }
    // The file type decides the system the card opens on (a browser's, for a page) and whether it
    // travels in a zip archive; the one chosen last is offered first.
    struct SaveType {
        QString filter;
        CardPlatform platform;
        bool zipped;
    };
    const SaveType types[] = {
        {QStringLiteral("For Linux (*)"), CardPlatform::Linux, false},
        {QStringLiteral("For Linux, in a zip archive (*.zip)"), CardPlatform::Linux, true},
        {QStringLiteral("For Windows (*.exe)"), CardPlatform::Windows, false},
        {QStringLiteral("For Windows, in a zip archive (*.zip)"), CardPlatform::Windows, true},
        // A page needs no archive: mail and chat pass it as it is.
        {QStringLiteral("For any device (web page) (*.html)"), CardPlatform::Web, false},
    };
    QStringList filters;
    // The first type stands when no entry matches the last save, as after saveCardTo with a zipped
    // web card.
    QString chosen = types[0].filter;
    for (const SaveType& type : types) {
        filters << type.filter;
        if (type.platform == lastSavedFor && type.zipped == lastSavedZipped)
            chosen = type.filter;
    }
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Save card"),
                                     QDir(lastFolder(MakerFolder::Card)).filePath(QStringLiteral("card")),
                                     filters.join(QStringLiteral(";;")), &chosen);
    if (path.isEmpty()) {
        closeWhenSaved = false;
        return;
    }
    // The dialog writes the picked filter back into chosen. The type is found by the whole filter
    // text, since both archive types end in *.zip and the path alone could not tell Linux from
    // Windows; the texts must therefore stay distinct.
    for (const SaveType& type : types)
        if (type.filter == chosen)
            return saveCardTo(path, type.platform, type.zipped);
    saveCardTo(path);
}

bool MakerWindow::waitForChecks(AfterChecks then) {
    // What the picture's preparation or the tune's check finds may stand in the way of the card, so
    // it is known before a file dialog opens or a card is made.
    if (!preparing && !checkingTune)
        return false;
    // One request is remembered: pressing Try while a save waits replaces the save.
    afterChecks = then;
    showOutcome(then == AfterChecks::Save
                    ? QStringLiteral("The card is saved once the picture and the tune are checked…")
                    : QStringLiteral("The card is tried once the picture and the tune are checked…"));
    return true;
}

void MakerWindow::goOnOnceChecked() {
    if (afterChecks == AfterChecks::Nothing || preparing || checkingTune)
        return;
    // Emptied before going on, so the request runs once and browseSave or tryCard may set a new
    // one.
    const AfterChecks then = std::exchange(afterChecks, AfterChecks::Nothing);
    clearOutcome();
    if (then == AfterChecks::Save)
        browseSave();
    else
        tryCard();
}

void MakerWindow::saveCardTo(const QString& path, CardPlatform platform, bool zipped) {
    rememberFolder(MakerFolder::Card, path);
    lastSavedFor = platform;
    lastSavedZipped = zipped;
    startCard(path.toStdString(), false, platform, zipped);
}

void MakerWindow::tryCard() {
    if (waitForChecks(AfterChecks::Try))
        return;
    if (const std::optional<KnownFault> fault = knownFault()) {
        showProblem(QStringLiteral("The card cannot be tried: ") + fault->text, fault->cause);
        Q_EMIT cardFinished(false);
        return;
    }
    std::string path;
    try {
        path = trials->newCardPath();
    } catch (const std::runtime_error& e) {
        showProblem(QString::fromStdString(e.what()), Cause::Card);
        Q_EMIT cardFinished(false);
        return;
    }
    startCard(path, true);
}

// Either way of making a card ends here, and a trial's outputPath comes from trials, so it is
// handed back when the texts are refused.
void MakerWindow::startCard(const std::string& outputPath, bool trial, CardPlatform platform, bool zipped) {
    // A second card would overwrite the path, kind and state that cardDone reads for the first.
    if (writing)
        return;
    std::string problem;
    std::optional<CardRequest> request = cardRequest(outputPath, problem);
    if (request) {
        request->platform = platform;
        request->zipped = zipped;
    }
    if (!request) {
        if (trial)
            trials->discard(outputPath);
        closeWhenSaved = false;
        showProblem(QString::fromStdString(problem) + QLatin1Char('.'), Cause::Texts);
        Q_EMIT cardFinished(false);
        return;
    }
    stopTune();
    // Taken now, along with the request, because the fields can change while the card is written.
    // If the sender goes from "Ann" to "Anna" meanwhile, the saved state still says "Ann" and the
    // window counts as unsaved.
    savingState = cardState();
    // The name with its ending, so "card" for Windows becomes "card.exe"; cardDone starts or
    // reports this path.
    cardPath = cardOutputPath(outputPath, platform, zipped);
    cardIsTrial = trial;
    writing = true;
    // The worker gets its own copy of the request and reads nothing from the window.
    cardWatcher->setFuture(QtConcurrent::run([request = *request] { return makeCard(request); }));
    updateWorking();
}

// The shared fields are copied or reset before cardFinished is emitted, so a slot on that signal
// can already start the next card.
void MakerWindow::cardDone() {
    const CardOutcome result = cardWatcher->result();
    writing = false;
    updateWorking();
    const QString path = QString::fromStdString(cardPath);
    const bool trial = cardIsTrial;
    cardPath.clear();
    if (result.refusal) {
        if (trial)
            trials->discard(path.toStdString());
        else
            closeWhenSaved = false;
        showProblem(QStringLiteral("No card was made: ") + QString::fromStdString(*result.refusal),
                    Cause::Card);
        Q_EMIT cardFinished(false);
        return;
    }
    QString text;
    if (trial) {
        // start returns a text only when the card could not be started.
        if (const std::optional<QString> failure = trials->start(path.toStdString())) {
            showProblem(*failure, Cause::Card);
            Q_EMIT cardFinished(false);
            return;
        }
        text = QStringLiteral("The card runs in a window of its own; it is removed when it ends.");
    } else {
        // Only a written card moves savedState; after a refusal or a trial the work still counts
        // as unsaved.
        savedState = savingState;
        text = QStringLiteral("Saved the card to %1\n%2")
                   .arg(QDir::toNativeSeparators(path), QString::fromStdString(result.forTheRecipient));
    }
    if (!result.warnings.empty())
        text += QStringLiteral("\nWarning: ") + linesOf(result.warnings);
    showOutcome(text);
    Q_EMIT cardFinished(true);
    // close() asks mayClose again, so edits made during the writing bring up the question instead
    // of being lost.
    if (!trial && closeWhenSaved) {
        closeWhenSaved = false;
        close();
    }
}
