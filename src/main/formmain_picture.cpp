// Reading the card's picture for the game: the JPEG decoded with the card or by libjpeg, a BMP by
// Qt's reader, the numbered squares drawn with Qt's fonts, and the click from the resources.
#include "desktop/systemcolors.h"
#include "main/formmain.h"
#include "main/gameimages.h"
#include "picture/bmpreader.h"
#include "picture/picturedecoder.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>

std::optional<GamePicture> TFormMain::ReadPicture(const std::string& path, PictureFormat format) {
    if (format == PictureFormat::Bmp)
        return GamePictureOf(readBmpFile(QString::fromStdString(path)));
    if (std::optional<DecodedPicture> ahead = files.TakeDecodedPicture())
        return GamePictureOf(std::move(ahead));
    return GamePictureOf(decodeJpegFile(path, PixelLayout::Xrgb32));
}

GamePicture TFormMain::DrawNumericPicture(const NumericPicture& numbers) {
    const NumericGeometry& g = numbers.Geometry;
    GamePicture picture{g.Width, g.Height, {}};
    picture.Pixels.resize(static_cast<std::size_t>(picture.Stride()) * static_cast<std::size_t>(picture.Height));
    QImage image(picture.Pixels.data(), picture.Width, picture.Height, picture.Stride(), QImage::Format_RGB32);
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
    painter.end();
    return picture;
}

std::vector<uint8_t> TFormMain::ClickSound() {
    QFile resource(QStringLiteral(":/click.wav"));
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = resource.readAll();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
