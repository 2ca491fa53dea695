// A shell that records the addresses it was asked to open instead of starting a browser.
#pragma once

#include "desktop/shell.h"

#include <QStringList>

class FakeShell : public Shell {
public:
    void openAddress(const QString& address) override { opened << address; }
    QStringList opened;
};
