// The player's greeting window, held as a picture of itself inside the maker: it shows the card's
// texts as the recipient will see them and takes no clicks or keys.
#pragma once

#include "desktop/shell.h"

#include <QWidget>

class GreetingWindow;

class GreetingPreview : public QWidget {
    Q_OBJECT
public:
    explicit GreetingPreview(QWidget* parent = nullptr);

    void showTexts(const QString& sender, const QString& recipient, const QString& message);
    GreetingWindow* greeting() const { return form; }

protected:
    // The greeting centres itself on the screen when first shown; here it stays in its place.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DesktopShell shell; // never asked: the preview takes no clicks
    GreetingWindow* form = nullptr;
};
