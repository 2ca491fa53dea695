// Reading the card's picture for the game: the JPEG decoded with the card or by libjpeg, a BMP by
// Qt's reader, the numbered squares drawn, and the click from the resources.
#include "frontends/qt/gamewindow.h"
#include "frontends/qt/gameimages.h"
#include "frontends/qt/board/numericdrawing.h"
#include "picture/bmpreader.h"
#include "picture/jpegfile.h"
#include "picture/picturedecoder.h"

#include <QFile>

std::optional<GamePicture> TFormMain::ReadPicture(const std::string& path, CardPictureKind kind) {
    if (kind == CardPictureKind::Bmp)
        return GamePictureOf(readBmpFile(QString::fromStdString(path)));
    if (std::optional<GamePicture> ahead = files.TakeDecodedPicture())
        return ahead;
    return GamePictureOf(decodeJpegFile(path, PixelLayout::Xrgb32));
}

GamePicture TFormMain::DrawNumericPicture(const NumericPicture& numbers) {
    const NumericGeometry& g = numbers.Geometry;
    GamePicture picture{g.Width, g.Height, {}};
    picture.Pixels.resize(static_cast<std::size_t>(picture.Stride()) * static_cast<std::size_t>(picture.Height));
    QImage image(picture.Pixels.data(), picture.Width, picture.Height, picture.Stride(), QImage::Format_RGB32);
    PaintNumericPicture(image, numbers);
    return picture;
}

std::vector<uint8_t> TFormMain::ClickSound() {
    QFile resource(QStringLiteral(":/click.wav"));
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = resource.readAll();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
