// The application object and its standard error display.
#include "desktop/tilvaroapplication.h"

#include "desktop/dialogs.h"
#include "desktop/modalstacking.h"

#include <exception>

TilvaroApplication::TilvaroApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Only the name: a display name would be appended to every window title.
    setApplicationName(QStringLiteral("Tilvaro"));
    installEventFilter(new ModalStacking(this));
}

bool TilvaroApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowException(QStringLiteral("An unknown error occurred"));
    }
    return false;
}

void TilvaroApplication::ShowException(const QString& text) {
    QString shown = text;
    if (!shown.isEmpty() && !shown.endsWith(QLatin1Char('.')))
        shown += QLatin1Char('.');
    if (errorDialogs != nullptr) {
        errorDialogs->showMessage(nullptr, shown, QStringLiteral("Tilvaro"), MessageIcon::Error,
                                  MessageButtons::Ok);
        return;
    }
    QtDialogs ownDialogs;
    ownDialogs.showMessage(activeWindow(), shown, QStringLiteral("Tilvaro"), MessageIcon::Error,
                           MessageButtons::Ok);
}
