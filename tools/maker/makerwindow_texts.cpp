// The card's texts: the greeting preview, the bytes left in each slot, and the characters the
// card's code page cannot hold, marked where they stand.
#include "card/codepage.h"
#include "cardmaking/cardtext.h"
#include "charactermark.h"
#include "game/cardgame.h"
#include "greetingpreview.h"
#include "makerwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <array>

namespace {

struct TextSlot {
    const char* name; // starts the problem's sentence, as an option name does for the writer
    std::size_t size;
};

constexpr TextSlot kSenderText{"The sender's name", kSenderSlot};
constexpr TextSlot kRecipientText{"The recipient's name", kRecipientSlot};
constexpr TextSlot kMessageText{"The message", kMessageSlot};

CardTextCheck check(const TextSlot& slot, const QString& text) {
    return checkCardText(slot.name, text.toStdString(), slot.size);
}

QString leftText(const CardTextCheck& check) {
    if (check.bytesLeft < 0)
        return QStringLiteral("%1 too many").arg(-check.bytesLeft);
    return QStringLiteral("%1 left").arg(check.bytesLeft);
}

// What the card's greeting will show for a text: the text as the card stores it, or, while it cannot
// be stored, the typed text escaped the same way.
QString shownOnCard(const CardTextCheck& check, const QString& typed) {
    if (check.bytes)
        return QString::fromStdString(windows1252ToUtf8(*check.bytes));
    return QString::fromStdString(escapeAccessKeys(typed.toStdString()));
}

TextRange markOf(const CardTextCheck& check, const QString& text) {
    return check.miss ? characterRange(text, check.miss->position) : TextRange{};
}

} // namespace

void MakerWindow::textsChanged() {
    const QString senderText = sender->text(), recipientText = recipient->text();
    const QString messageText = message->toPlainText();
    const CardTextCheck checks[] = {check(kSenderText, senderText), check(kRecipientText, recipientText),
                                    check(kMessageText, messageText)};
    senderLeft->setText(leftText(checks[0]));
    recipientLeft->setText(leftText(checks[1]));
    messageLeft->setText(leftText(checks[2]));
    for (QLabel* left : {senderLeft, recipientLeft, messageLeft})
        left->setToolTip(
            QStringLiteral("Bytes the card still has room for; one character takes one byte, an & two"));
    markRange(sender, markOf(checks[0], senderText));
    markRange(recipient, markOf(checks[1], recipientText));
    // Setting the marks of the message changes no text, so it does not come back here.
    const TextRange messageMark = markOf(checks[2], messageText);
    const QList<QTextEdit::ExtraSelection> marks = message->extraSelections();
    if (marks.size() != (messageMark.length > 0 ? 1 : 0) ||
        (!marks.isEmpty() && (marks.first().cursor.selectionStart() != messageMark.start ||
                              marks.first().cursor.selectionEnd() != messageMark.start + messageMark.length)))
        markRange(message, messageMark);

    QStringList problems;
    for (const CardTextCheck& c : checks)
        if (!c.bytes)
            problems << QString::fromStdString(c.problem) + QLatin1Char('.');
    if (!problems.isEmpty())
        setNote(textNote, problems.join(QLatin1Char('\n')), true);
    else if (messageText.isEmpty())
        setNote(textNote, QStringLiteral("With no message, the greeting shows the player's own words."),
                false);
    else
        setNote(textNote, QString(), false);
    // The player greets with words of its own when the card has none.
    const bool noMessage = checks[2].bytes && checks[2].bytes->empty();
    greeting->showTexts(shownOnCard(checks[0], senderText), shownOnCard(checks[1], recipientText),
                        noMessage ? QString::fromStdString(DefaultGreeting())
                                  : shownOnCard(checks[2], messageText));
    mendFaults();
}

std::optional<QString> MakerWindow::textFault() const {
    const CardTextCheck checks[] = {check(kSenderText, sender->text()),
                                    check(kRecipientText, recipient->text()),
                                    check(kMessageText, message->toPlainText())};
    for (const CardTextCheck& c : checks)
        if (!c.bytes)
            return QString::fromStdString(c.problem) + QLatin1Char('.');
    return std::nullopt;
}

std::optional<CardRequest> MakerWindow::cardRequest(const std::string& outputPath,
                                                    std::string& problem) const {
    CardTextCheck texts[] = {check(kSenderText, sender->text()), check(kRecipientText, recipient->text()),
                             check(kMessageText, message->toPlainText())};
    for (const CardTextCheck& c : texts)
        if (!c.bytes) {
            problem = c.problem;
            return std::nullopt;
        }
    CardRequest request;
    request.sender = std::move(*texts[0].bytes);
    request.recipient = std::move(*texts[1].bytes);
    request.message = std::move(*texts[2].bytes);
    request.picturePath = chosenPicture.toStdString();
    request.tunePath = chosenTune.toStdString();
    request.outputPath = outputPath;
    request.cols = cols->value();
    request.rows = rows->value();
    request.mode = mode->currentData().toInt();
    request.backColor = cardBackColor;
    return request;
}
