// The last folders used, kept with QSettings.
#include "makersettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

// Reading and writing both take their key from here, so lastFolder finds what rememberFolder
// stored for the same kind.
QString keyOf(MakerFolder kind) {
    switch (kind) {
    case MakerFolder::Picture:
        return QStringLiteral("folders/picture");
    case MakerFolder::Tune:
        return QStringLiteral("folders/tune");
    case MakerFolder::Card:
        break;
    }
    return QStringLiteral("folders/card");
}

} // namespace

QString lastFolder(MakerFolder kind) {
    const QSettings settings(QString::fromLatin1(kMakerOrganisation), QString::fromLatin1(kMakerApplication));
    const QString folder = settings.value(keyOf(kind)).toString();
    // A remembered folder that has since been removed gives the home folder too.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void rememberFolder(MakerFolder kind, const QString& filePath) {
    QSettings settings(QString::fromLatin1(kMakerOrganisation), QString::fromLatin1(kMakerApplication));
    // Only the path's text is used, so the file need not exist: "/a/b/c.png" stores "/a/b".
    settings.setValue(keyOf(kind), QFileInfo(filePath).absolutePath());
}
