// Feeds any bytes to the writer's picture preparation; a picture it accepts must be one the player
// decodes at the size it reports.
#include "cardmaking/cardpicture.h"
#include "picture/bmpreader.h"
#include "picture/picturedecoder.h"

#include <QByteArray>
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Qt's image readers look up their plugins through the application object.
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // A small box keeps each run quick while every path (decoding at a fraction, converting the
    // other kinds, turning, the area filter, enlarging, encoding) is taken.
    const PreparedPicture p =
        prepareCardPicture(std::vector<uint8_t>(data, data + size), PictureFit{true, {48, 40}}, 3, 3);
    if (p.refusal)
        return 0;
    if (p.shown.width <= 0 || p.shown.height <= 0 || p.shown.width > 48 || p.shown.height > 40)
        __builtin_trap();
    int32_t width = 0, height = 0;
    if (p.isBmp) {
        const auto bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(p.bytes.data()),
                                                   static_cast<qsizetype>(p.bytes.size()));
        const QImage image = readBmp(bytes).image;
        width = image.width(), height = image.height();
    } else if (const auto picture = decodeJpeg(p.bytes.data(), p.bytes.size())) {
        width = picture->width, height = picture->height;
    }
    if (width != p.shown.width || height != p.shown.height)
        __builtin_trap();
    return 0;
}
