// Preparing a picture as the card writer does, then decoding it as the player will.
#include "previewpicture.h"

#include "cardmaking/cardpicture.h"
#include "cardmaking/inputfile.h"
#include "picture/bmpreader.h"
#include "picture/picturedecoder.h"

#include <QByteArray>

namespace {

// Gives an RGB888 image for either kind of card bytes, or a null image when the JPEG cannot be
// decoded.
QImage decodeForShow(const std::vector<uint8_t>& bytes, bool isBmp) {
    if (isBmp) {
        const BmpReading reading = readBmp(QByteArray::fromRawData(
            reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
        return reading.image.convertToFormat(QImage::Format_RGB888);
    }
    const std::optional<DecodedPicture> decoded = decodeJpeg(bytes.data(), bytes.size());
    if (!decoded)
        return {};
    // The QImage only borrows the decoder's buffer, which dies with decoded on return, hence the
    // deep copy. The line length is passed because rows are packed: 5 pixels take 15 bytes, where
    // QImage would otherwise assume 16.
    return QImage(decoded->rgb.data(), decoded->width, decoded->height, decoded->width * 3,
                  QImage::Format_RGB888)
        .copy();
}

} // namespace

bool stillHolds(const PreviewPicture& earlier, int cols, int rows, uint32_t backColor) {
    // Bytes scaled for 4 x 3 do not hold for 5 x 3, while unscaled, opaque ones hold for every
    // board and colour. Without cardBytes there is nothing to reuse.
    return earlier.cardBytes && (!earlier.scaled || (earlier.cols == cols && earlier.rows == rows)) &&
           (!earlier.transparent || earlier.backColor == backColor);
}

PreviewPicture preparePreviewPicture(const std::string& path, int cols, int rows, uint32_t backColor,
                                     const PreviewPicture* earlier) {
    PreviewPicture out;
    out.cols = cols;
    out.rows = rows;
    out.backColor = backColor;
    const bool again = earlier != nullptr && stillHolds(*earlier, cols, rows, backColor);
    std::vector<uint8_t> file;
    if (again) {
        // Copied, because the preparation consumes its input while the earlier result still shares
        // these bytes.
        file = *earlier->cardBytes;
    } else if (auto error =
                   readInputFile("picture", path, static_cast<uint64_t>(kMaxBmpFileSize) + 1, file)) {
        out.refusal = std::move(*error);
        return out;
    }
    PreparedPicture prepared = prepareCardPicture(std::move(file), PictureFit{}, cols, rows, backColor);
    if (again) {
        // The first preparation said what it did to the photo; this one saw the result.
        out.summary = earlier->summary;
        out.cardBytes = earlier->cardBytes;
        out.isBmp = earlier->isBmp;
        out.image = earlier->image;
        // Both flags must come from the first preparation: stillHolds relies on them next time,
        // and this run saw only the finished bytes, not the photo.
        out.scaled = earlier->scaled;
        out.transparent = earlier->transparent;
    }
    if (prepared.refusal) {
        out.refusal = std::move(prepared.refusal);
        // When bytes were reused, cardBytes stays set despite the refusal, so a later board can
        // take them up again and decode the image anew below.
        out.image = QImage();
        return out;
    }
    out.warnings = std::move(prepared.warnings);
    if (!again) {
        out.summary = prepared.summary();
        out.isBmp = prepared.isBmp;
        out.scaled = prepared.scaled;
        out.transparent = prepared.transparent;
        out.cardBytes = std::make_shared<const std::vector<uint8_t>>(std::move(prepared.bytes));
    }
    if (out.image.isNull())
        out.image = decodeForShow(*out.cardBytes, out.isBmp);
    return out;
}
