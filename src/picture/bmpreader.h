// Reading the card's Windows bitmap pictures.
#pragma once

#include "picture/picturefault.h"

#include <QByteArray>
#include <QImage>
#include <QString>

struct BmpReading {
    QImage image; // null: verdict says why
    PictureVerdict verdict;
};

// Qt's BMP reader chosen by name, never by the file's content, so only a real bitmap is read,
// after a check that the file holds all its pixels and claims no more than kMaxPicturePixels.
BmpReading readBmp(const QByteArray& bytes);
// The same for a file; a null QImage on any failure.
QImage readBmpFile(const QString& path);

// Largest BMP file the player reads.
inline constexpr qint64 kMaxBmpFileSize = 512LL * 1024 * 1024;
