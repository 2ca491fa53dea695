// Building the small fixed-layout windows: their font, their labels, link clicks and centring.
#include "desktop/dialoglayout.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// Supplies the shared pieces of fixed-size dialogs. Labels take their font from the parent and are
// measured once at creation. Centring works through event filters: the window's Show event places
// it at once, and if the frame margins are still unknown, a second filter on the native window
// waits for an Expose event that finds them and places it again.
QMargins frameOf(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

} // namespace

QFont layoutFont() {
    QFont font = QGuiApplication::font();
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), font.family()});
    font.setPixelSize(11);
    return font;
}

QLabel* addLayoutLabel(QWidget* parent, const char* name, int left, int top, const QString& text, bool bold) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    // Bold text is wider, so the font is changed before adjustSize measures the label.
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    label->move(left, top);
    label->adjustSize();
    return label;
}

bool isSingleLeftClick(const QEvent* event, const QWidget* widget) {
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    // Qt sends the release to the widget that was pressed, even when the pointer has left it; the
    // rectangle test lets the user drag away to cancel.
    return mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint());
}

// The window is also the parent, so this object is deleted with it and callers need not keep it.
CentreOnFirstShow::CentreOnFirstShow(QWidget* window) : QObject(window), window(window) {
    window->installEventFilter(this);
}

bool CentreOnFirstShow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window && event->type() == QEvent::Show && !centred) {
        centred = true;
        centre();
        if (frameOf(window).isNull() && window->windowHandle()) {
            waitingForFrame = true;
            window->windowHandle()->installEventFilter(this);
        }
    } else if (waitingForFrame && watched == window->windowHandle() && event->type() == QEvent::Expose &&
               !frameOf(window).isNull()) {
        waitingForFrame = false;
        window->windowHandle()->removeEventFilter(this);
        centre();
    }
    return QObject::eventFilter(watched, event);
}

void CentreOnFirstShow::centre() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize outer = window->size().grownBy(frameOf(window));
    // QWidget::move places the frame's corner: on a 1920-pixel screen at x 0, an outer width of
    // 315 gives x 802.
    window->move(area.x() + (area.width() - outer.width()) / 2,
                 area.y() + (area.height() - outer.height()) / 2);
}
