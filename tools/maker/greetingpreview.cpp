// The greeting window as a child widget.
#include "greetingpreview.h"

#include "frontends/qt/greetingwindow.h"

#include <QEvent>

// Turns a whole window into a fixed-size child that only displays: its flags make it a plain
// widget, and the event filter holds it at the corner.
GreetingPreview::GreetingPreview(QWidget* parent) : QWidget(parent) {
    form = new GreetingWindow(shell, this);
    form->setWindowFlags(Qt::Widget);
    form->setObjectName(QStringLiteral("greetingPreview"));
    form->setAttribute(Qt::WA_TransparentForMouseEvents);
    form->setFocusPolicy(Qt::NoFocus);
    // Focus policy is not inherited, so each child is set by itself.
    for (QWidget* child : form->findChildren<QWidget*>())
        child->setFocusPolicy(Qt::NoFocus);
    form->installEventFilter(this);
    form->move(0, 0);
    setFixedSize(form->size());
}

void GreetingPreview::showTexts(const QString& sender, const QString& recipient, const QString& message) {
    form->ShowCardTexts(sender, recipient, message);
}

bool GreetingPreview::eventFilter(QObject* watched, QEvent* event) {
    // Moving it back raises another Move event; the position test ends that loop.
    if (watched == form && event->type() == QEvent::Move && form->pos() != QPoint(0, 0))
        form->move(0, 0);
    return QWidget::eventFilter(watched, event);
}
