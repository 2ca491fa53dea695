// The card picture's way from a photo file to the bytes a card carries.
#include "cardmaking/cardpicture.h"

#include "cardmaking/areascaler.h"
#include "cardmaking/jpegcoding.h"
#include "cardmaking/photoformats.h"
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

// The largest of libjpeg's decoding fractions (1/8, 1/4, 1/2) that still leaves at least the shown
// size: a camera photo decodes several times faster, and one beyond the player's bound can still be
// shrunk for a card. The area filter does the rest.
int shrinkFor(PictureSize stored, int orientation, PictureSize shown) {
    const PictureSize whole = upright(stored, orientation);
    for (int shrink : {8, 4, 2}) {
        if ((whole.width + shrink - 1) / shrink >= shown.width &&
            (whole.height + shrink - 1) / shrink >= shown.height)
            return shrink;
    }
    return 1;
}

// A colour of the card's layout (red in the low byte) as 0xRRGGBB. A system colour looks different
// on every desktop, so transparency over it is laid on the default grey.
uint32_t backgroundRgb(uint32_t backColor) {
    if (backColor & 0x80000000u)
        return 0x808080;
    return (backColor & 0xFF) << 16 | (backColor & 0xFF00) | (backColor >> 16 & 0xFF);
}

bool beyondPlayer(PictureSize shown) {
    const uint64_t pixels = static_cast<uint64_t>(shown.width) * static_cast<uint64_t>(shown.height);
    return pixels > kMaxPicturePixels || shown.width > kMaxPictureSide || shown.height > kMaxPictureSide;
}

// Sets the size the player will show the picture at, from the size the file holds.
void fitPicture(PreparedPicture& p, const PictureFit& fit, int cols, int rows) {
    const PictureSize whole = upright(p.stored, p.orientation);
    const CardPictureSize fitted = cardPictureSize(whole, fit, cols, rows);
    p.shown = fitted.size;
    p.scaled = p.shown != whole;
    p.enlarged = fitted.enlarged;
}

} // namespace

std::string PreparedPicture::summary() const {
    if (!rewritten)
        return "picture " + sizeText(shown) + " appended as it is";
    if (recoded)
        return "picture " + sizeText(shown) + " written as a JPEG of quality " +
               std::to_string(kCardJpegQuality) + " (4:4:4), since browsers do not read its JPEG coding";
    std::vector<std::string> parts;
    if (converted) {
        std::string part = std::string("converted from ") + pictureKindName(kind);
        if (frames > 1)
            part += " (the first of its " + std::to_string(frames) + " frames)";
        if (!scaled && orientation == 1)
            part += " at " + sizeText(shown);
        parts.push_back(part);
    }
    if (transparent)
        parts.emplace_back("its transparent parts laid on the background colour");
    if (enlarged)
        parts.push_back("enlarged " + sizeText(stored) + " to " + sizeText(shown) +
                        " so that the game window shows its menus and status bar whole");
    else if (scaled)
        parts.push_back("scaled " + sizeText(stored) + " to " + sizeText(shown));
    if (orientation != 1)
        parts.push_back(std::string(orientationWords(orientation)) +
                        (scaled ? "" : " to " + sizeText(shown)));
    parts.push_back(isBmp ? "written as a 24-bit BMP"
                          : "written as a JPEG of quality " + std::to_string(kCardJpegQuality) + " (4:4:4)");
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

PreparedPicture prepareCardPicture(std::vector<uint8_t> file, const PictureFit& fit, int cols, int rows,
                                   CardPlatform platform, uint32_t backColor) {
    PreparedPicture p;
    p.kind = pictureKindOf(file);
    if (p.kind == PictureKind::Unknown)
        return refused(std::move(p),
                       std::string("not a picture a card is made from (") + acceptedPictureKinds() + ")");
    p.isBmp = p.kind == PictureKind::Bmp;
    p.converted = p.kind != PictureKind::Jpeg && !p.isBmp;
    const std::string kindName = pictureKindName(p.kind);

    std::optional<DecodedPicture> decoded;
    if (p.kind == PictureKind::Jpeg) {
        PictureVerdict verdict = readJpegHeader(file.data(), file.size());
        if (!verdict.ok())
            return refused(std::move(p), describePictureVerdict(verdict, kindName));
        p.orientation = exifOrientation(file);
        p.stored = {verdict.width, verdict.height};
        fitPicture(p, fit, cols, rows);
        const int shrink = p.scaled && !p.enlarged ? shrinkFor(p.stored, p.orientation, p.shown) : 1;
        JpegDecoding jpeg = decodeJpegChecked(file.data(), file.size(), shrink);
        if (!jpeg.picture)
            return refused(std::move(p), describePictureVerdict(jpeg.verdict, kindName));
        decoded = std::move(jpeg.picture);
    } else if (p.isBmp) {
        PictureVerdict verdict;
        decoded = decodeBmp(file, verdict);
        if (!decoded)
            return refused(std::move(p), describePictureVerdict(verdict, kindName));
        p.stored = {decoded->width, decoded->height};
        fitPicture(p, fit, cols, rows);
    } else {
        // A picture to shrink is shrunk as its rows are converted, so it is never held whole twice;
        // one the player could not show is refused before its pixels are decoded.
        const auto keep = [&](PictureSize stored, int orientation) -> std::optional<PictureSize> {
            p.stored = stored;
            p.orientation = orientation;
            fitPicture(p, fit, cols, rows);
            const PictureSize shown = upright(p.shown, orientation);
            if (beyondPlayer(p.shown))
                return std::nullopt;
            return shown.width <= stored.width && shown.height <= stored.height ? shown : stored;
        };
        PhotoDecoding photo = decodePhoto(file, p.kind, backgroundRgb(backColor), keep);
        if (!photo.refusal.empty())
            return refused(std::move(p), photo.refusal);
        p.stored = photo.stored;
        p.orientation = photo.orientation;
        fitPicture(p, fit, cols, rows);
        // The JPEG it becomes is one the player opens.
        if (beyondPlayer(p.shown))
            return refused(std::move(p),
                           describePictureVerdict({PictureFault::TooLarge, p.shown.width, p.shown.height, {}},
                                                  kindName));
        if (!photo.picture)
            return refused(std::move(p), "damaged " + kindName + ": it gives no picture");
        decoded = std::move(photo.picture);
        p.transparent = photo.transparent;
        p.frames = photo.frames;
        if (p.transparent && (backColor & 0x80000000u))
            p.warnings.emplace_back(
                "the picture's transparent parts are laid on grey, since the background is a "
                "desktop colour, which differs from desktop to desktop");
    }

    const int32_t tileWidth = p.shown.width / cols, tileHeight = p.shown.height / rows;
    const std::string tiles = std::to_string(tileWidth) + " \u00D7 " + std::to_string(tileHeight);
    if (tileWidth < 1 || tileHeight < 1)
        return refused(std::move(p), "a picture of " + sizeText(p.shown) + " pixels is too small for " +
                                         std::to_string(cols) + " \u00D7 " + std::to_string(rows) +
                                         " tiles: the player needs at least a pixel a tile");
    if (tileWidth < kSmallTile || tileHeight < kSmallTile)
        p.warnings.push_back("tiles of " + tiles + " pixels are smaller than " + std::to_string(kSmallTile) +
                             " pixels on a side and will be hard to tell apart");

    // The players decode a JPEG of any coding libjpeg reads; a browser reads fewer.
    p.recoded = p.kind == PictureKind::Jpeg && p.orientation == 1 && !p.scaled &&
                platform == CardPlatform::Web && !isPlainJpeg(file);
    if (!p.converted && p.orientation == 1 && !p.scaled && !p.recoded) {
        p.bytes = std::move(file);
        return p;
    }
    file = {};
    DecodedPicture picture =
        p.orientation == 1 ? std::move(*decoded) : orientPicture(*decoded, p.orientation);
    decoded.reset();
    // A converted picture may have been shrunk as it was decoded.
    if (p.scaled && PictureSize{picture.width, picture.height} != p.shown) {
        const bool shrinking = p.shown.width <= picture.width && p.shown.height <= picture.height;
        picture = shrinking ? scaleDownByArea(picture, p.shown.width, p.shown.height)
                            : scaleSmoothly(picture, p.shown.width, p.shown.height);
    }
    p.bytes = p.isBmp ? encodeCardBmp(picture) : encodeCardJpeg(picture);
    p.rewritten = true;
    return p;
}
