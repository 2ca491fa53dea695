// Painting the board the game lays out, straight from its bevelled picture, and fitting the window.
#include "frontends/qt/board/boardcanvas.h"
#include "frontends/qt/boardview.h"
#include "frontends/qt/gameimages.h"
#include "frontends/qt/gamewindow.h"

#include <QMenuBar>
#include <QPainter>
#include <QRegion>
#include <QStatusBar>

namespace {

QRect ToQRect(const TRect& r) {
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

TRect ToTRect(const QRect& r) {
    return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

} // namespace

QImage TFormMain::PictureImage() const {
    return Game->Picture() ? ImageView(*Game->Picture()) : QImage();
}

QImage TFormMain::ThumbnailImage() const {
    return Game->Thumbnail() ? ImageView(*Game->Thumbnail()) : QImage();
}

const GamePicture* TFormMain::StoneTexture() {
    if (!stoneTexture) {
        const QImage stone(QStringLiteral(":/stone.bmp"), "BMP");
        stoneTexture = GamePictureOf(stone).value_or(GamePicture{});
    }
    return &*stoneTexture;
}

RgbColour TFormMain::SystemColour(uint32_t index) {
    return ClassicSystemColour(index);
}

void TFormMain::InvalidateBoard() {
    Board->update();
}

void TFormMain::RepaintBoardNow(const TRect& rect) {
    Board->repaint(ToQRect(rect));
}

void TFormMain::FormPaint(QPainter& painter, const QRect& rect) {
    const QImage picture = PictureImage();
    PainterCanvas canvas(painter, picture, StoneTexture(), stretchedStone);
    Game->PaintBoard(canvas, ToTRect(rect));
    // Queued, so this paint is on screen before what waits for it begins.
    if (afterBoardPainted)
        QMetaObject::invokeMethod(
            this, [this] { RunAfterBoardPainted(); }, Qt::QueuedConnection);
}

void TFormMain::FitWindowToPicture(int32_t width, int32_t height) {
    Board->setFixedSize(width, height);
    const int menuHeight = menuBar()->heightForWidth(width) > 0 ? menuBar()->heightForWidth(width)
                                                                : menuBar()->sizeHint().height();
    setFixedSize(width, menuHeight + height + StatusBar->height());
}
