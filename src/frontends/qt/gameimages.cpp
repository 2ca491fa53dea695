// The game's 32-bit pictures seen by Qt, and Qt's images handed to the game.
#include "frontends/qt/gameimages.h"

#include <cstring>
#include <utility>

QImage ImageView(const GamePicture& picture) {
    if (picture.Empty())
        return {};
    return QImage(picture.Pixels.data(), picture.Width, picture.Height, picture.Stride(), QImage::Format_RGB32);
}

std::optional<GamePicture> GamePictureOf(std::optional<DecodedPicture> decoded) {
    if (!decoded || decoded->width <= 0 || decoded->height <= 0 || decoded->bytesPerPixel != 4 ||
        decoded->rgb.size() != static_cast<std::size_t>(decoded->width) * static_cast<std::size_t>(decoded->height) * 4)
        return std::nullopt;
    return GamePicture{decoded->width, decoded->height, std::move(decoded->rgb)};
}

std::optional<GamePicture> DecodeCardPicture(CardPictureKind kind, const std::vector<uint8_t>& bytes) {
    if (kind != CardPictureKind::Jpeg)
        return std::nullopt;
    return GamePictureOf(decodeJpegChecked(bytes.data(), bytes.size(), 1, PixelLayout::Xrgb32).picture);
}

std::optional<GamePicture> GamePictureOf(const QImage& image) {
    if (image.isNull())
        return std::nullopt;
    const QImage rgb32 = image.convertToFormat(QImage::Format_RGB32);
    GamePicture picture{rgb32.width(), rgb32.height(), {}};
    picture.Pixels.resize(static_cast<std::size_t>(picture.Stride()) * static_cast<std::size_t>(picture.Height));
    for (int y = 0; y < rgb32.height(); ++y)
        std::memcpy(picture.Pixels.data() + y * picture.Stride(), rgb32.constScanLine(y),
                    static_cast<std::size_t>(picture.Stride()));
    return picture;
}
