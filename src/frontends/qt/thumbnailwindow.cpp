// The thumbnail window: paints the game's unbevelled picture stretched over its whole client area.
#include "frontends/qt/thumbnailwindow.h"

#include "game/companionwindows.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace {

QMargins frameMargins(const QWidget* window) {
    const QRect outer = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
            outer.bottom() - client.bottom()};
}

} // namespace

ThumbnailWindow::ThumbnailWindow(QWidget* owner, std::function<void()> onCloseBox)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), onCloseBox(std::move(onCloseBox)) {
    const ThumbnailWindowRule& rule = TheThumbnailWindow();
    setWindowTitle(QString::fromStdString(rule.Title));
    // Every paint covers the whole client area, so erasing first would only flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // The frame's size is unknown before the window is shown, so the client takes the outer size.
    resize(rule.FirstOuterWidth, rule.FirstOuterHeight);
}

ThumbnailWindow::~ThumbnailWindow() = default;

void ThumbnailWindow::SetPicture(const QImage* b) {
    picture = b;
    if (b) {
        resize(TheThumbnailWindow().ClientWidthFor(b->width()),
               TheThumbnailWindow().ClientHeightFor(b->height()));
        PlaceInWorkAreaCorner();
    }
    update();
}

void ThumbnailWindow::PlaceInWorkAreaCorner() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // frameGeometry() holds the frame only once the window manager has told its size; until
    // then the frame counts as nothing and the window is placed again when it arrives.
    const QSize outer = frameGeometry().size();
    placedFrame = frameMargins(this);
    placedBeforeFrameKnown = placedFrame.isNull();
    // The frame is usually known once the framed window is exposed; the watch covers a frame
    // told later still.
    if (placedBeforeFrameKnown && windowHandle() != nullptr)
        windowHandle()->installEventFilter(this);
    if (placedBeforeFrameKnown && isVisible())
        frameWatch.Start();
    else
        frameWatch.Stop();
    const WindowPoint at =
        InWorkAreaCorner(TRect{area.x(), area.y(), area.x() + area.width(), area.y() + area.height()},
                         outer.width(), outer.height());
    move(at.X, at.Y);
}

void ThumbnailWindow::PlaceAgainWhenTheFrameArrives() {
    if (placedBeforeFrameKnown && isVisible() && frameMargins(this) != placedFrame)
        PlaceInWorkAreaCorner();
}

bool ThumbnailWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        PlaceAgainWhenTheFrameArrives();
        if (!placedBeforeFrameKnown)
            windowHandle()->removeEventFilter(this);
    }
    return QWidget::eventFilter(watched, event);
}

void ThumbnailWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (picture && !picture->isNull()) {
        // Rows and columns are dropped or repeated, never blended.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(rect(), *picture);
    } else {
        painter.fillRect(rect(), Qt::white);
    }
}

void ThumbnailWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    update();
    PlaceAgainWhenTheFrameArrives();
}

void ThumbnailWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    PlaceAgainWhenTheFrameArrives();
}

void ThumbnailWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    PlaceInWorkAreaCorner();
}

void ThumbnailWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // The owner destroys this window in answer, so the call waits until the close handling has
    // returned; it is dropped when the window is gone by then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [window = QPointer<ThumbnailWindow>(this)] {
            if (!window || !window->onCloseBox)
                return;
            // A copy, because the call destroys the window and the function it holds.
            const std::function<void()> callback = window->onCloseBox;
            callback();
        },
        Qt::QueuedConnection);
}
