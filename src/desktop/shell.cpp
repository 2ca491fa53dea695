// Opening a web address with the desktop's preferred browser.
#include "desktop/shell.h"

#include <QDesktopServices>
#include <QUrl>

void DesktopShell::openAddress(const QString& address) {
    QDesktopServices::openUrl(QUrl(address));
}
