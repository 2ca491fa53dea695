// Building the small fixed-layout windows: their font, their labels, link clicks and centring.
#pragma once

#include <QFont>
#include <QObject>
#include <QString>

class QEvent;
class QLabel;
class QWidget;

// The layouts' pixel positions were drawn for an 8-point sans font 11 pixels high with 13-pixel
// lines. An Arial-metric sans at that pixel size keeps the texts inside their boxes; the
// application's own sans stands in when it is missing.
QFont layoutFont();

// A plain-text label at its layout position, sized to its text.
QLabel* addLayoutLabel(QWidget* parent, const char* name, int left, int top, const QString& text,
                       bool bold = false);

// A left button released over the widget: how a link label is clicked.
bool isSingleLeftClick(const QEvent* event, const QWidget* widget);

// Centres its window on the primary screen when the window is first shown, frame included. A
// window manager tells the frame's size only once the window is on screen, so the window is
// centred once more when it does.
class CentreOnFirstShow : public QObject {
public:
    explicit CentreOnFirstShow(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void centre();
    QWidget* window;
    bool centred = false;
    bool waitingForFrame = false;
};
