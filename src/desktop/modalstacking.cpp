// Lowering the stay-on-top windows while a modal window runs.
#include "desktop/modalstacking.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

bool staysOnTop(const QWidget* window) {
    return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

} // namespace

bool ModalStacking::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || !widget->isWindow())
        return false;
    if (widget->isModal()) {
        if (type == QEvent::Show)
            modalShown(widget);
        else
            modalHidden(widget);
    } else if (type == QEvent::Show && !modals.isEmpty() && staysOnTop(widget)) {
        // A companion that appears while a modal window runs waits below it too.
        lower(widget);
    }
    return false;
}

void ModalStacking::modalShown(QWidget* modal) {
    if (!modals.contains(modal))
        modals.append(modal);
    // The show event comes before the window is mapped: the others have stepped down by the time
    // the window manager stacks it.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != modal && window->isVisible() && !window->isModal() && staysOnTop(window))
            lower(window);
}

void ModalStacking::modalHidden(QWidget* modal) {
    modals.removeAll(modal);
    modals.removeAll(nullptr);
    if (modals.isEmpty())
        restoreAll();
}

void ModalStacking::lower(QWidget* window) {
    QWindow* handle = window->windowHandle();
    if (handle == nullptr || lowered.contains(window))
        return;
    // The native window's flags only: the widget keeps its own, to be given back later. Changing
    // them on the widget would hide and show the window again.
    handle->setFlags(handle->flags() & ~Qt::WindowStaysOnTopHint);
    lowered.append(window);
}

void ModalStacking::restoreAll() {
    for (const QPointer<QWidget>& window : std::as_const(lowered)) {
        if (window.isNull())
            continue;
        if (QWindow* handle = window->windowHandle())
            handle->setFlags(handle->flags() | (window->windowFlags() & Qt::WindowStaysOnTopHint));
    }
    lowered.clear();
}
