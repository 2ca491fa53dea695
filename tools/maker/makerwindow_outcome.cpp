// What the window says about the card: problems in red until what caused them is mended, and the
// question a close with unsaved work asks.
#include "makerwindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>

void MakerWindow::setNote(QLabel* label, const QString& text, bool problem) {
    label->setText(text);
    if (!problem) {
        // An empty palette takes the window's colours again.
        label->setPalette(QPalette());
        return;
    }
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
    label->setPalette(palette);
}

// The outcome's first line, in the status bar as long as the bar holds it whole; the full text is
// under the columns, and a line cut short there would say something else.
void MakerWindow::showInStatusBar(const QString& text) {
    const QString line = text.section(QLatin1Char('\n'), 0, 0);
    const int room = statusBar()->width() - 40;
    if (statusBar()->fontMetrics().horizontalAdvance(line) <= room)
        statusBar()->showMessage(line);
    else
        statusBar()->clearMessage();
}

void MakerWindow::showOutcome(const QString& text) {
    outcomeCause = Cause::None;
    setNote(outcome, text, false);
    showInStatusBar(text);
}

void MakerWindow::showProblem(const QString& text, Cause cause) {
    outcomeCause = cause;
    outcomeInputs = chosenPicture + QLatin1Char('\n') + chosenTune;
    setNote(outcome, text, true);
    showInStatusBar(text);
}

void MakerWindow::clearOutcome() {
    outcomeCause = Cause::None;
    setNote(outcome, QString(), false);
    statusBar()->clearMessage();
}

void MakerWindow::mendFaults() {
    bool mended = false;
    switch (outcomeCause) {
    case Cause::None:
        return;
    case Cause::Texts:
        mended = !textFault();
        break;
    case Cause::Picture:
        mended = !pictureFault();
        break;
    case Cause::Tune:
        mended = !tuneFault();
        break;
    case Cause::DroppedFile:
        // Another picture or tune was chosen instead.
        mended = outcomeInputs != chosenPicture + QLatin1Char('\n') + chosenTune;
        break;
    case Cause::Card:
        // Only the next attempt tells whether the card can be made now.
        return;
    }
    if (mended)
        clearOutcome();
}

std::optional<MakerWindow::KnownFault> MakerWindow::knownFault() const {
    if (auto fault = textFault())
        return KnownFault{*fault, Cause::Texts};
    if (auto fault = pictureFault())
        return KnownFault{*fault, Cause::Picture};
    if (auto fault = tuneFault())
        return KnownFault{*fault, Cause::Tune};
    return std::nullopt;
}

QStringList MakerWindow::cardState() const {
    return {sender->text(),
            recipient->text(),
            message->toPlainText(),
            chosenPicture,
            chosenTune,
            QString::number(cols->value()),
            QString::number(rows->value()),
            QString::number(mode->currentData().toInt()),
            QString::number(cardBackColor)};
}

bool MakerWindow::hasUnsavedWork() const {
    return cardState() != savedState;
}

bool MakerWindow::mayClose() {
    if (!hasUnsavedWork())
        return true;
    if (writing && !cardIsTrial && savingState == cardState()) {
        // The card being written holds everything: the window closes once it is written.
        closeWhenSaved = true;
        showOutcome(QStringLiteral("The maker closes once the card is written."));
        return false;
    }
    QMessageBox question(QMessageBox::Question, QStringLiteral("Unsaved card"),
                         QStringLiteral("The card has changes that are not saved."),
                         QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    question.setObjectName(QStringLiteral("unsavedQuestion"));
    question.setInformativeText(QStringLiteral("Save it before the maker closes?"));
    question.button(QMessageBox::Save)->setText(QStringLiteral("&Save…"));
    question.button(QMessageBox::Discard)->setText(QStringLiteral("&Discard"));
    question.button(QMessageBox::Cancel)->setText(QStringLiteral("&Cancel"));
    question.setDefaultButton(QMessageBox::Save);
    question.setEscapeButton(QMessageBox::Cancel);
    switch (question.exec()) {
    case QMessageBox::Discard:
        return true;
    case QMessageBox::Save:
        // The window closes once the card is written; a fault or a cancelled dialog keeps it open.
        closeWhenSaved = true;
        browseSave();
        return false;
    default:
        return false;
    }
}

void MakerWindow::closeEvent(QCloseEvent* event) {
    if (!mayClose()) {
        event->ignore();
        return;
    }
    if (tunePlayer) {
        tunePlayer->OnNotify = nullptr;
        tunePlayer->Close();
    }
    QMainWindow::closeEvent(event);
}
