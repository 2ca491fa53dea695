// The card picture's way from a photo file to the bytes a card carries.
#include "cardmaking/cardpicture.h"

#include "cardmaking/areascaler.h"
#include "cardmaking/jpegcoding.h"
#include "cardmaking/pictureencoder.h"
#include "cardmaking/pictureorientation.h"
#include "picture/bmpreader.h"
#include "picture/picturedecoder.h"

#include <QByteArray>
#include <QImage>

namespace {

std::string sizeText(PictureSize s) {
    return std::to_string(s.width) + " \u00D7 " + std::to_string(s.height);
}

PreparedPicture refused(PreparedPicture p, std::string why) {
    p.refusal = std::move(why);
    p.bytes.clear();
    return p;
}

// The pixels of a BMP through the player's own reader, as 24-bit rows.
std::optional<DecodedPicture> decodeBmp(const std::vector<uint8_t>& file, PictureVerdict& verdict) {
    const BmpReading reading = readBmp(QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()),
                                                               static_cast<qsizetype>(file.size())));
    verdict = reading.verdict;
    if (reading.image.isNull())
        return std::nullopt;
    const QImage rgb = reading.image.convertToFormat(QImage::Format_RGB888);
    DecodedPicture picture;
    picture.width = rgb.width();
    picture.height = rgb.height();
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 3;
    picture.rgb.resize(stride * static_cast<std::size_t>(picture.height));
    for (int32_t y = 0; y < picture.height; ++y)
        std::copy_n(rgb.constScanLine(y), stride, picture.rgb.data() + y * stride);
    return picture;
}

PictureSize upright(PictureSize stored, int orientation) {
    return orientation >= 5 ? PictureSize{stored.height, stored.width} : stored;
}

// The largest of libjpeg's decoding fractions (1/8, 1/4, 1/2) that still leaves at least the fitted
// size: a camera photo decodes several times faster, and one beyond the player's bound can still be
// shrunk for a card. The area filter does the rest.
int shrinkFor(PictureSize stored, int orientation, const PictureFit& fit) {
    if (!fit.enabled)
        return 1;
    const PictureSize whole = upright(stored, orientation);
    const PictureSize target = fitWithin(whole, fit.box);
    for (int shrink : {8, 4, 2}) {
        if ((whole.width + shrink - 1) / shrink >= target.width &&
            (whole.height + shrink - 1) / shrink >= target.height)
            return shrink;
    }
    return 1;
}

} // namespace

PictureKind pictureKindOf(std::span<const uint8_t> bytes) {
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return PictureKind::Jpeg;
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return PictureKind::Bmp;
    return PictureKind::Unknown;
}

std::string PreparedPicture::summary() const {
    if (!rewritten)
        return "picture " + sizeText(shown) + " appended as it is";
    if (recoded)
        return "picture " + sizeText(shown) + " written as a JPEG of quality " + std::to_string(kCardJpegQuality) +
               " (4:4:4), since Windows does not read its JPEG coding";
    std::string text;
    if (scaled)
        text = "scaled " + sizeText(stored) + " to " + sizeText(shown);
    if (orientation != 1) {
        if (!text.empty())
            text += ", ";
        text += orientationWords(orientation);
        if (!scaled)
            text += " to " + sizeText(shown);
    }
    text += isBmp ? ", written as a 24-bit BMP"
                  : ", written as a JPEG of quality " + std::to_string(kCardJpegQuality) + " (4:4:4)";
    return text;
}

PreparedPicture prepareCardPicture(std::vector<uint8_t> file, const PictureFit& fit, int cols, int rows,
                                   CardPlatform platform) {
    PreparedPicture p;
    const PictureKind kind = pictureKindOf(file);
    if (kind == PictureKind::Unknown)
        return refused(std::move(p), "neither a JPEG nor a BMP file");
    p.isBmp = kind == PictureKind::Bmp;
    const std::string kindName = p.isBmp ? "BMP" : "JPEG";

    PictureVerdict verdict;
    std::optional<DecodedPicture> decoded;
    if (p.isBmp) {
        decoded = decodeBmp(file, verdict);
    } else {
        verdict = readJpegHeader(file.data(), file.size());
        if (verdict.ok()) {
            p.orientation = exifOrientation(file);
            JpegDecoding jpeg = decodeJpegChecked(
                file.data(), file.size(), shrinkFor({verdict.width, verdict.height}, p.orientation, fit));
            verdict = std::move(jpeg.verdict);
            decoded = std::move(jpeg.picture);
        }
    }
    if (!decoded)
        return refused(std::move(p), describePictureVerdict(verdict, kindName));

    // As the file holds it, whatever fraction it was decoded at.
    p.stored = {verdict.width, verdict.height};
    const PictureSize whole = upright(p.stored, p.orientation);
    p.shown = fit.enabled ? fitWithin(whole, fit.box) : whole;
    p.scaled = p.shown != whole;

    const int32_t tileWidth = p.shown.width / cols, tileHeight = p.shown.height / rows;
    const std::string tiles = std::to_string(tileWidth) + " \u00D7 " + std::to_string(tileHeight);
    if (tileWidth < 1 || tileHeight < 1)
        return refused(std::move(p), "a picture of " + sizeText(p.shown) + " pixels is too small for " +
                                         std::to_string(cols) + " \u00D7 " + std::to_string(rows) +
                                         " tiles: the player needs at least a pixel a tile");
    if (tileWidth < kSmallTile || tileHeight < kSmallTile)
        p.warnings.push_back("tiles of " + tiles + " pixels are smaller than " + std::to_string(kSmallTile) +
                             " pixels on a side and will be hard to tell apart");

    p.recoded = p.orientation == 1 && !p.scaled && !p.isBmp && platform == CardPlatform::Windows &&
                !isPlainJpeg(file);
    if (p.orientation == 1 && !p.scaled && !p.recoded) {
        p.bytes = std::move(file);
        return p;
    }
    DecodedPicture picture = orientPicture(*decoded, p.orientation);
    decoded.reset();
    if (p.scaled)
        picture = scaleDownByArea(picture, p.shown.width, p.shown.height);
    p.bytes = p.isBmp ? encodeCardBmp(picture) : encodeCardJpeg(picture);
    p.rewritten = true;
    return p;
}
