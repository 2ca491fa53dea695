// The board area of the game window.
#include "frontends/qt/boardview.h"

#include "frontends/qt/gamewindow.h"

#include <QMouseEvent>
#include <QPainter>

BoardView::BoardView(TFormMain& form) : QWidget(&form), form(form) {
    // The board paints every pixel it owns; nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void BoardView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    form.FormPaint(painter, event->rect());
}

void BoardView::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    form.FormMouseDown(event->button(), event->modifiers(), p.x(), p.y());
}
