// Reads a built-in resource; lives in a static library that links the resources privately.
#include "resourcereader.h"

#include <QFile>

std::optional<QByteArray> readBuiltInResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}
