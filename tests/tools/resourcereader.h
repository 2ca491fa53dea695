// Reads a built-in resource from a static library of its own, the way the program's libraries reach them.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

std::optional<QByteArray> readBuiltInResource(const QString& path);
