// The application object: its standard error display shows an error that escapes an event
// handler in a message box ("Tilvaro", error icon) and lets the program go on.
#pragma once

#include <QApplication>

class Dialogs;

class TilvaroApplication : public QApplication {
public:
    TilvaroApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows text as the standard error display does; tests swap the dialogs.
    void ShowException(const QString& text);
    void setDialogs(Dialogs* dialogs) { errorDialogs = dialogs; }

private:
    Dialogs* errorDialogs = nullptr;
};
