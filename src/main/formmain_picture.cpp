// Turning the card's picture, or the numbered squares, into a laid-out board of the window's size.
#include "main/boardcanvas.h"
#include "main/boardview.h"
#include "main/formmain.h"
#include "game/numericpicture.h"
#include "orgwnd/torgwindow.h"
#include "platform/bmpreader.h"
#include "game/mediaplayer.h"
#include "platform/picturedecoder.h"
#include "platform/systemcolors.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <utility>

namespace {

// Restores the normal cursor however preparation ends.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

QSize ScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().size() : QSize(0, 0);
}

// The image takes the decoded pixels over instead of copying them: a large picture is never held
// twice, and libjpeg wrote them in the layout the board paints from.
QImage ImageOf(std::optional<DecodedPicture> decoded) {
    if (!decoded || decoded->width <= 0 || decoded->height <= 0 || decoded->bytesPerPixel != 4)
        return {};
    auto* pixels = new std::vector<uint8_t>(std::move(decoded->rgb));
    return QImage(
        pixels->data(), decoded->width, decoded->height, decoded->width * 4, QImage::Format_RGB32,
        [](void* owned) { delete static_cast<std::vector<uint8_t>*>(owned); }, pixels);
}

} // namespace

bool TFormMain::PreparePicture(const std::optional<QString>& path) {
    Timer->stop();
    // The board is laid out anew: what a solve showed of the whole picture is gone.
    laidOutCells.clear();
    bool ok = false;
    {
        BusyCursor busy;
        ok = LoadPicture(path);
        if (OrgWindow)
            OrgWindow->SetPicture(ThumbnailBitmap.get());
    }
    Idle = true;
    if (ok) {
        if (MusicOn && MediaPlayer && MediaPlayer->Mode() != MediaMode::Playing)
            StartMusic();
        KeepOnWorkArea();
    }
    DrawBoard();
    UpdateStatusBar();
    return ok;
}

bool TFormMain::LoadPicture(const std::optional<QString>& path) {
    if (path) {
        // The path may be LoadedPicture itself, so it is copied before anything is released.
        const QString wanted = *path;
        ReleasePicture();
        if (!ReadPicture(wanted))
            return false;
        FitWindowToPicture();
        LoadedPicture = wanted;
    }
    const bool ok = LayoutBoard();
    SetPlayMenusEnabled(PictureBitmap != nullptr);
    return ok;
}

void TFormMain::ReleasePicture() {
    // The thumbnail must never paint a bitmap that is about to be freed.
    if (OrgWindow)
        OrgWindow->SetPicture(nullptr);
    PictureBitmap.reset();
    ThumbnailBitmap.reset();
    Idle = true;
}

QImage TFormMain::ReadUnbevelledPicture(const QString& path) {
    QImage image;
    if (path.compare(QStringLiteral("Numeric"), Qt::CaseInsensitive) == 0) {
        image = DrawNumericPicture();
    } else {
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0) {
            if (path.mid(dot).compare(QStringLiteral(".BMP"), Qt::CaseInsensitive) == 0)
                image = readBmpFile(path);
            else if (pictureDecodedAhead)
                image = ImageOf(std::exchange(pictureDecodedAhead, std::nullopt));
            else
                image = ImageOf(decodeJpegFile(path.toStdString(), PixelLayout::Xrgb32));
        }
    }
    if (!image.isNull())
        image = image.convertToFormat(QImage::Format_RGB32);
    return image;
}

void TFormMain::MakeThumbnail() {
    if (ThumbnailBitmap || !PictureBitmap || !LoadedPicture)
        return;
    QImage image = ReadUnbevelledPicture(*LoadedPicture);
    if (image.size() == PictureBitmap->size())
        ThumbnailBitmap = std::make_unique<QImage>(std::move(image));
}

bool TFormMain::ReadPicture(const QString& path) {
    QImage image = ReadUnbevelledPicture(path);
    // Tiles of no width or height could neither be bevelled nor played.
    if (image.isNull() || image.width() < Puzzle->Cols() || image.height() < Puzzle->Rows()) {
        ShowError(QStringLiteral("Unable to open %1.").arg(path), QStringLiteral("Tilvaro"));
        PictureBitmap.reset();
        ThumbnailBitmap.reset();
        LoadedPicture.reset();
        SetPlayMenusEnabled(false);
        UpdateStatusBar();
        return false;
    }
    PictureBitmap = std::make_unique<QImage>(std::move(image));
    // Only a thumbnail on screen needs the picture without its bevels. Otherwise it is read again
    // when the thumbnail is switched on, so a large picture is not held twice for a window that
    // most games never open.
    ThumbnailBitmap.reset();
    if (OrgWindow)
        ThumbnailBitmap = std::make_unique<QImage>(CopyPrefaulted(*PictureBitmap));
    return true;
}

QImage TFormMain::DrawNumericPicture() {
    const QSize screen = ScreenSize();
    const int32_t cols = Puzzle->Cols();
    const int32_t rows = Puzzle->Rows();
    const NumericGeometry g = NumericPictureGeometry(screen.width(), screen.height(), cols, rows);
    if (g.Cell <= 0)
        return {};
    QImage picture(g.Width, g.Height, QImage::Format_RGB32);
    QFont font(NumberFont->family());
    font.setBold(NumberFont->bold());
    font.setItalic(NumberFont->italic());
    // Pixels from points at 96 per inch, as the numbers were always laid out.
    font.setPixelSize(std::max(1, FontPixelsForPoints(g.FontPoints)));
    const QFontMetrics metrics(font);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(NumberFontColor);
    painter.setBackgroundMode(Qt::OpaqueMode);
    int32_t k = 1;
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t col = 0; col < cols; ++col) {
            const QColor colour = colorFromCardValue((row + col) % 2 == 0 ? TileColor1 : TileColor2);
            painter.fillRect(col * g.Cell, row * g.Cell, g.Cell, g.Cell, colour);
            const QString text = QString::number(k++);
            const int32_t width = metrics.horizontalAdvance(text);
            const int32_t height = metrics.height();
            const int32_t x = col * g.Cell + (g.Cell - width) / 2;
            const int32_t y = row * g.Cell + (g.Cell - height) / 2;
            painter.setBackground(colour);
            painter.drawText(QRect(x, y, width, height), Qt::AlignLeft | Qt::AlignTop, text);
        }
    }
    painter.end();
    return picture;
}

void TFormMain::FitWindowToPicture() {
    PictureWidth = PictureBitmap->width();
    PictureHeight = PictureBitmap->height();
    Board->setFixedSize(PictureWidth, PictureHeight);
    const int menuHeight = menuBar()->heightForWidth(PictureWidth) > 0
                               ? menuBar()->heightForWidth(PictureWidth)
                               : menuBar()->sizeHint().height();
    setFixedSize(PictureWidth, menuHeight + PictureHeight + StatusBar->height());
}

bool TFormMain::LayoutBoard() {
    if (!PictureBitmap)
        return false;
    Puzzle->Layout(PictureViewOf(), BoardMode);
    Board->update();
    return true;
}

PictureView TFormMain::PictureViewOf() const {
    return PictureBitmap ? ViewOfPicture(*PictureBitmap) : PictureView{};
}
