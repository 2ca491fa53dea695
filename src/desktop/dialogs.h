// Modal message boxes behind an interface, so tests can answer them.
#pragma once

#include "game/gamemessages.h"

#include <QString>

class QWidget;

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual MessageAnswer showMessage(QWidget* parent, const QString& text, const QString& title,
                                      MessageIcon icon, MessageButtons buttons) = 0;
};

// The real thing: a QMessageBox.
class QtDialogs : public Dialogs {
public:
    MessageAnswer showMessage(QWidget* parent, const QString& text, const QString& title, MessageIcon icon,
                              MessageButtons buttons) override;
};
