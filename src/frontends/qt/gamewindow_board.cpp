// Painting the board the game lays out, straight from its bevelled picture, and fitting the window.
#include "desktop/systemcolors.h"
#include "frontends/qt/board/boardcanvas.h"
#include "frontends/qt/boardview.h"
#include "frontends/qt/gamewindow.h"
#include "frontends/qt/gameimages.h"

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
    return Game->PictureBitmap ? ImageView(*Game->PictureBitmap) : QImage();
}

QImage TFormMain::ThumbnailImage() const {
    return Game->ThumbnailBitmap ? ImageView(*Game->ThumbnailBitmap) : QImage();
}

const QImage* TFormMain::StoneTexture() {
    if (!stoneTexture) {
        QImage stone(QStringLiteral(":/stone.bmp"), "BMP");
        stoneTexture = std::make_unique<QImage>(stone.convertToFormat(QImage::Format_RGB32));
    }
    return stoneTexture.get();
}

void TFormMain::InvalidateBoard() {
    Board->update();
}

void TFormMain::RepaintBoardNow(const TRect& rect) {
    Board->repaint(ToQRect(rect));
}

void TFormMain::FormPaint(QPainter& painter, const QRect& rect) {
    QRegion uncovered(rect);
    const QImage picture = PictureImage();
    if (!picture.isNull()) {
        PainterCanvas canvas(painter, picture, StoneTexture(), stretchedStone);
        for (const TRect& drawn : Game->PaintBoard(canvas, ToTRect(rect)))
            uncovered -= ToQRect(drawn);
    }
    const QColor background = colorFromCardValue(Game->BackColor);
    for (const QRect& part : uncovered)
        painter.fillRect(part, background);
    // Queued, so this paint is on screen before what waits for it begins.
    if (afterBoardPainted)
        QMetaObject::invokeMethod(
            this, [this] { RunAfterBoardPainted(); }, Qt::QueuedConnection);
}

void TFormMain::FitWindowToPicture(int32_t width, int32_t height) {
    Board->setFixedSize(width, height);
    const int menuHeight =
        menuBar()->heightForWidth(width) > 0 ? menuBar()->heightForWidth(width) : menuBar()->sizeHint().height();
    setFixedSize(width, menuHeight + height + StatusBar->height());
}
