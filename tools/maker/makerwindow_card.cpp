// The card: the background colour, and writing it off the window's thread to try or to keep.
#include "cardmaking/cardmaker.h"
#include "makersettings.h"
#include "makerwindow.h"
#include "platform/systemcolors.h"
#include "trialcards.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>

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
    colorButton->setToolTip(colour.name());
    // A picture's transparent parts are laid on the background, so it is prepared again.
    if (prepared && prepared->transparent && prepared->backColor != value)
        startPreparing();
    else
        drawPreview();
}

void MakerWindow::browseSave() {
    // The file type decides the system the card opens on; the one chosen last is offered first.
    const QString forLinux = QStringLiteral("For Linux (*)");
    const QString forWindows = QStringLiteral("For Windows (*.exe)");
    QString chosen = lastSavedFor == CardPlatform::Windows ? forWindows : forLinux;
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Save card"),
                                     QDir(lastFolder(MakerFolder::Card)).filePath(QStringLiteral("card")),
                                     forLinux + QStringLiteral(";;") + forWindows, &chosen,
                                     QFileDialog::DontUseNativeDialog);
    if (!path.isEmpty())
        saveCardTo(path, chosen == forWindows ? CardPlatform::Windows : CardPlatform::Linux);
}

void MakerWindow::saveCardTo(const QString& path, CardPlatform platform) {
    rememberFolder(MakerFolder::Card, path);
    lastSavedFor = platform;
    startCard(path.toStdString(), false, platform);
}

void MakerWindow::tryCard() {
    std::string path;
    try {
        path = trials->newCardPath();
    } catch (const std::runtime_error& e) {
        showOutcome(QString::fromStdString(e.what()), true);
        Q_EMIT cardFinished(false);
        return;
    }
    startCard(path, true);
}

void MakerWindow::startCard(const std::string& outputPath, bool trial, CardPlatform platform) {
    if (writing)
        return;
    std::string problem;
    std::optional<CardRequest> request = cardRequest(outputPath, problem);
    if (request)
        request->platform = platform;
    if (!request) {
        if (trial)
            trials->discard(outputPath);
        showOutcome(QString::fromStdString(problem) + QLatin1Char('.'), true);
        Q_EMIT cardFinished(false);
        return;
    }
    stopTune();
    cardPath = cardOutputPath(outputPath, platform);
    cardIsTrial = trial;
    writing = true;
    cardWatcher->setFuture(QtConcurrent::run([request = *request] { return makeCard(request); }));
    setWorking(trial ? QStringLiteral("Making the card to try…") : QStringLiteral("Writing the card…"));
}

void MakerWindow::cardDone() {
    const CardOutcome result = cardWatcher->result();
    writing = false;
    setWorking(QString());
    const QString path = QString::fromStdString(cardPath);
    const bool trial = cardIsTrial;
    cardPath.clear();
    if (result.refusal) {
        if (trial)
            trials->discard(path.toStdString());
        showOutcome(QStringLiteral("No card was made: ") + QString::fromStdString(*result.refusal), true);
        Q_EMIT cardFinished(false);
        return;
    }
    QString text;
    if (trial) {
        const std::optional<QString> failure = trials->start(path.toStdString());
        text = failure ? *failure
                       : QStringLiteral("The card runs in a window of its own; it is removed when it ends.");
    } else {
        text = QStringLiteral("Saved the card to %1").arg(QDir::toNativeSeparators(path));
    }
    if (!result.warnings.empty())
        text += QStringLiteral("\nWarning: ") + linesOf(result.warnings);
    showOutcome(text, false);
    Q_EMIT cardFinished(true);
}
