// Opening a web address in the user's browser.
#pragma once

#include <QString>

class Shell {
public:
    virtual ~Shell() = default;
    // The result is not examined: a failure is silent.
    virtual void openAddress(const QString& address) = 0;
};

class DesktopShell : public Shell {
public:
    void openAddress(const QString& address) override;
};
