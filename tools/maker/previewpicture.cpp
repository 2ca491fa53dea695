// Preparing a picture as the card writer does, then decoding it as the player will.
#include "previewpicture.h"

#include "cardmaking/cardpicture.h"
#include "cardmaking/inputfile.h"
#include "picture/bmpreader.h"
#include "picture/picturedecoder.h"

#include <QByteArray>

namespace {

QImage decodeForShow(const std::vector<uint8_t>& bytes, bool isBmp) {
    if (isBmp) {
        const BmpReading reading = readBmp(QByteArray::fromRawData(
            reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
        return reading.image.convertToFormat(QImage::Format_RGB888);
    }
    const std::optional<DecodedPicture> decoded = decodeJpeg(bytes.data(), bytes.size());
    if (!decoded)
        return {};
    return QImage(decoded->rgb.data(), decoded->width, decoded->height, decoded->width * 3,
                  QImage::Format_RGB888)
        .copy();
}

} // namespace

PreviewPicture preparePreviewPicture(const std::string& path, int cols, int rows,
                                     const PreviewPicture* earlier) {
    PreviewPicture out;
    const bool again = earlier != nullptr && earlier->cardBytes;
    std::vector<uint8_t> file;
    if (again) {
        file = *earlier->cardBytes;
    } else if (auto error =
                   readInputFile("picture", path, static_cast<uint64_t>(kMaxBmpFileSize) + 1, file)) {
        out.refusal = std::move(*error);
        return out;
    }
    PreparedPicture prepared = prepareCardPicture(std::move(file), PictureFit{}, cols, rows);
    if (again) {
        // The first preparation said what it did to the photo; this one saw the result.
        out.summary = earlier->summary;
        out.cardBytes = earlier->cardBytes;
        out.isBmp = earlier->isBmp;
        out.image = earlier->image;
    }
    if (prepared.refusal) {
        out.refusal = std::move(prepared.refusal);
        out.image = QImage();
        return out;
    }
    out.warnings = std::move(prepared.warnings);
    if (!again) {
        out.summary = prepared.summary();
        out.isBmp = prepared.isBmp;
        out.cardBytes = std::make_shared<const std::vector<uint8_t>>(std::move(prepared.bytes));
    }
    if (out.image.isNull())
        out.image = decodeForShow(*out.cardBytes, out.isBmp);
    return out;
}
