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

// Qt's BMP reader chosen by name, never by the file's content, so only a real bitmap is read, after
// the player's own header check (card/pictureheader.h) and a check that the file holds all its pixels.
BmpReading readBmp(const QByteArray& bytes);
// The same for a file; a null QImage on any failure.
QImage readBmpFile(const QString& path);
