// Reading the card's Windows bitmap pictures.
#pragma once

#include <QImage>
#include <QString>

// Qt's BMP reader chosen by name, never by the file's content, so only a real bitmap is read.
// Returns a null QImage on any failure.
QImage readBmpFile(const QString& path);
