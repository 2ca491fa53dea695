// Red backgrounds under the characters the card cannot hold.
#include "charactermark.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>

namespace {

// characterRange turns a character's number into a range of UTF-16 units, and the two markRange
// functions colour that range in either kind of field with the one format made here. The text
// itself is not changed.
QTextCharFormat markFormat() {
    QTextCharFormat format;
    format.setBackground(QColor(0xFF, 0x60, 0x60));
    format.setForeground(Qt::black);
    return format;
}

} // namespace

TextRange characterRange(const QString& text, std::size_t position) {
    int index = 0;
    // A surrogate pair counts as one character but two units: in a letter, a pair and a letter,
    // position 3 starts at index 3.
    for (std::size_t n = 1; n < position && index < text.size(); ++n)
        index += text.at(index).isHighSurrogate() && index + 1 < text.size() ? 2 : 1;
    if (position == 0 || index >= text.size())
        return {};
    return {index, text.at(index).isHighSurrogate() && index + 1 < text.size() ? 2 : 1};
}

void markRange(QLineEdit* edit, TextRange range) {
    QList<QInputMethodEvent::Attribute> attributes;
    // Input method formats count from the cursor: start 2 with the cursor at 5 gives -3, so the
    // mark must be set again when the cursor moves.
    if (range.length > 0)
        attributes << QInputMethodEvent::Attribute(
            QInputMethodEvent::TextFormat, range.start - edit->cursorPosition(), range.length, markFormat());
    QInputMethodEvent event(QString(), attributes);
    QCoreApplication::sendEvent(edit, &event);
}

void markRange(QPlainTextEdit* edit, TextRange range) {
    QList<QTextEdit::ExtraSelection> selections;
    if (range.length > 0) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(edit->document());
        mark.cursor.setPosition(range.start);
        mark.cursor.setPosition(range.start + range.length, QTextCursor::KeepAnchor);
        mark.format = markFormat();
        selections << mark;
    }
    // This replaces the earlier selections, so an empty list clears the mark.
    edit->setExtraSelections(selections);
}
