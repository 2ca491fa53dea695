// Saves a window's picture as PNG when TILVARO_SCREENSHOTS names a folder, for looking at by eye.
#pragma once

#include <QDir>
#include <QWidget>

inline void saveScreenshot(QWidget& window, const QString& name) {
    const QString folder = qEnvironmentVariable("TILVARO_SCREENSHOTS");
    if (!folder.isEmpty())
        window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
