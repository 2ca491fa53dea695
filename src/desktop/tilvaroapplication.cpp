// The application object and its standard error display.
#include "desktop/tilvaroapplication.h"

#include "desktop/dialogs.h"
#include "desktop/modalstacking.h"
#include "game/gametexts.h"

#include <exception>

// Wraps Qt's event delivery so that an exception thrown by a handler ends in a message box instead
// of unwinding through the event loop. The constructor also installs the stacking filter
// application-wide, which keeps that box above stay-on-top windows.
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
        ShowException(QString::fromUtf8(GameText::UnknownError));
    }
    // Reached only after an exception; the event is reported as not handled.
    return false;
}

void TilvaroApplication::ShowException(const QString& text) {
    const GameMessage message = ApplicationErrorMessage(text.toStdString());
    const QString shown = QString::fromStdString(message.Text);
    const QString title = QString::fromStdString(message.Title);
    // Dialogs set through setDialogs are borrowed and must outlive their use here; without them, a
    // local QtDialogs serves this one message.
    if (errorDialogs != nullptr) {
        errorDialogs->showMessage(nullptr, shown, title, message.Icon, message.Buttons);
        return;
    }
    QtDialogs ownDialogs;
    ownDialogs.showMessage(activeWindow(), shown, title, message.Icon, message.Buttons);
}
