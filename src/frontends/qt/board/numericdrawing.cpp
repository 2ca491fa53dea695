// The numbered squares drawn with Qt's fonts.
#include "frontends/qt/board/numericdrawing.h"

#include "desktop/systemcolors.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

void PaintNumericPicture(QImage& image, const NumericPicture& numbers) {
    QFont font(QString::fromStdString(numbers.FontFamily));
    font.setBold(false);
    font.setItalic(false);
    font.setPixelSize(numbers.FontPixels);
    const QFontMetrics metrics(font);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(colorFromCardValue(numbers.FontColour));
    painter.setBackgroundMode(Qt::OpaqueMode);
    for (const NumericSquare& square : numbers.Squares) {
        const QColor colour = colorFromCardValue(square.Colour);
        const TRect& cell = square.Cell;
        painter.fillRect(cell.Left, cell.Top, cell.Width(), cell.Height(), colour);
        const QString text = QString::fromStdString(square.Text);
        const TRect at = CentredInSquare(cell, metrics.horizontalAdvance(text), metrics.height());
        painter.setBackground(colour);
        painter.drawText(QRect(at.Left, at.Top, at.Width(), at.Height()), Qt::AlignLeft | Qt::AlignTop, text);
    }
}
