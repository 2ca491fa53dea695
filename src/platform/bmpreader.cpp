// Windows bitmap files through Qt's BMP reader.
#include "platform/bmpreader.h"

#include <QImageReader>

namespace {

// Megabytes a single decoded picture may take; the same bound Qt keeps by default, stated here
// so that a change of Qt's default cannot loosen it.
constexpr int allocationLimitMb = 256;

} // namespace

QImage readBmpFile(const QString& path) {
    QImageReader::setAllocationLimit(allocationLimitMb);
    QImageReader reader(path, "bmp");
    reader.setDecideFormatFromContent(false);
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image;
}
