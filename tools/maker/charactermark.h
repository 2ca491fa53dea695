// Marking a character in a text field where it stands: one the card's code page cannot hold.
#pragma once

#include <QString>
#include <cstddef>

class QLineEdit;
class QPlainTextEdit;

struct TextRange {
    int start = 0;  // in UTF-16 units, as Qt counts
    int length = 0; // 0: nothing marked
};

// The range of the position-th character of text (1-based, counted in whole characters).
TextRange characterRange(const QString& text, std::size_t position);

// Marks range with a red background, or clears the mark for an empty range. A line edit has no
// public way to format part of its text; the formats an input method may set are that way.
void markRange(QLineEdit* edit, TextRange range);
void markRange(QPlainTextEdit* edit, TextRange range);
