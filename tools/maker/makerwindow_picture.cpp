// The picture: chosen, dropped or typed, prepared off the window's thread, and the board preview.
#include "boardmodes.h"
#include "boardpreview.h"
#include "cardmaking/cardpicture.h"
#include "cardmaking/inputfile.h"
#include "cardmaking/picturekind.h"
#include "game/numericpicture.h"
#include "frontends/qt/board/numericdrawing.h"
#include "makersettings.h"
#include "makerwindow.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSpinBox>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace {

// What a dropped file is, told by its first bytes as the writer tells them.
enum class DroppedKind { Picture, Tune, Other, Unreadable };

DroppedKind droppedKind(const QString& path, std::string& reason) {
    // Only a regular file is looked into, and opening never waits (a FIFO would wait for a writer).
    uint64_t size = 0;
    const int fd = openRegularFile("file", path.toStdString(), size, reason);
    if (fd < 0)
        return DroppedKind::Unreadable;
    uint8_t head[16] = {};
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    const auto length = static_cast<std::size_t>(std::max<ssize_t>(got, 0));
    if (length >= 4 && std::memcmp(head, "MThd", 4) == 0)
        return DroppedKind::Tune;
    if (pictureKindOf(std::span(head, length)) != PictureKind::Unknown)
        return DroppedKind::Picture;
    return DroppedKind::Other;
}

// The numbered squares a card without a picture shows, drawn by the player's own routine in the
// card's colours at the preview's size: each square as large as the preview allows.
QImage numberedSquares(QSize area, int cols, int rows) {
    const int cell = std::min(area.width() / cols, area.height() / rows);
    if (cell <= 0)
        return {};
    // The player leaves room for three more squares each way on its screen; a screen of this size
    // gives squares of the size wanted.
    const NumericPicture numbers =
        NumericPictureFor(cell * (cols + 3), cell * (rows + 3), cols, rows, kCardSquareColour1,
                          kCardSquareColour2, kCardNumberFont, kCardNumberColour);
    QImage image(numbers.Geometry.Width, numbers.Geometry.Height, QImage::Format_RGB32);
    PaintNumericPicture(image, numbers);
    return image;
}

QString pictureFilter() {
    // Every name a camera, a phone or a screenshot tool gives these kinds, in either case.
    const QStringList names = {QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("jpe"),
                               QStringLiteral("jfif"), QStringLiteral("png"),  QStringLiteral("heic"),
                               QStringLiteral("heif"), QStringLiteral("webp"), QStringLiteral("gif"),
                               QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("bmp")};
    QStringList patterns;
    for (const QString& name : names)
        patterns << QStringLiteral("*.") + name << QStringLiteral("*.") + name.toUpper();
    return QStringLiteral("Pictures (%1);;All files (*)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace

void MakerWindow::browsePicture() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Choose a picture"),
                                                      lastFolder(MakerFolder::Picture), pictureFilter());
    if (!path.isEmpty())
        choosePicture(path);
}

void MakerWindow::choosePicture(const QString& path) {
    picturePath->setText(path);
    chosenPicture = path;
    if (!path.isEmpty())
        rememberFolder(MakerFolder::Picture, path);
    prepared.reset();
    preparedPath.clear();
    startPreparing();
}

void MakerWindow::boardChanged() {
    startPreparing();
}

void MakerWindow::startPreparing() {
    const QString path = chosenPicture;
    if (path.isEmpty()) {
        if (!preparing) {
            setNote(pictureNote, QString(), false);
            drawPreview();
            mendFaults();
            Q_EMIT pictureReady();
        } else {
            prepareAgain = true;
        }
        return;
    }
    if (preparing) {
        prepareAgain = true;
        return;
    }
    prepareAgain = false;
    preparingPath = path;
    // The same picture keeps its prepared bytes while they still hold for the board and the colour;
    // only the tile checks are made again.
    std::optional<PreviewPicture> earlier;
    if (prepared && preparedPath == path)
        earlier = prepared;
    preparing = true;
    pictureWatcher->setFuture(
        QtConcurrent::run([file = path.toStdString(), c = cols->value(), r = rows->value(),
                           colour = cardBackColor, earlier = std::move(earlier)] {
            return preparePreviewPicture(file, c, r, colour, earlier ? &*earlier : nullptr);
        }));
    updateWorking();
}

void MakerWindow::preparationDone() {
    PreviewPicture result = pictureWatcher->result();
    preparing = false;
    updateWorking();
    if (preparingPath == chosenPicture) {
        prepared = std::move(result);
        preparedPath = preparingPath;
    }
    if (prepareAgain) {
        // The settings changed meanwhile: what was just made may be stale, the next one is not.
        startPreparing();
        return;
    }
    if (chosenPicture.isEmpty()) {
        setNote(pictureNote, QString(), false);
    } else if (prepared && prepared->refusal) {
        setNote(pictureNote,
                QStringLiteral("This picture cannot go on a card: ") +
                    QString::fromStdString(*prepared->refusal),
                true);
    } else if (prepared) {
        QString note = QString::fromStdString(prepared->summary);
        if (!prepared->warnings.empty())
            note += QStringLiteral("\nWarning: ") + linesOf(prepared->warnings);
        setNote(pictureNote, note, false);
    }
    drawPreview();
    mendFaults();
    Q_EMIT pictureReady();
    goOnOnceChecked();
}

std::optional<QString> MakerWindow::pictureFault() const {
    if (chosenPicture.isEmpty() || !prepared || preparedPath != chosenPicture || !prepared->refusal)
        return std::nullopt;
    return QStringLiteral("The picture cannot go on a card: %1. Choose another picture, or No picture.")
        .arg(QString::fromStdString(*prepared->refusal));
}

void MakerWindow::drawPreview() {
    const int modeValue = mode->currentData().toInt();
    QString modeText;
    for (const BoardModeChoice& choice : boardModeChoices())
        if (choice.mode == modeValue)
            modeText = QString::fromUtf8(choice.detail);
    drawnBoard = QImage();

    const bool hasPicture = !chosenPicture.isEmpty();
    if (hasPicture && (!prepared || preparedPath != chosenPicture || prepared->image.isNull())) {
        boardPreview->setPixmap(QPixmap());
        boardPreview->setText(prepared && prepared->refusal
                                  ? QStringLiteral("No preview: the picture cannot go on a card.")
                                  : QStringLiteral("Preparing the picture…"));
        modeNote->setText(modeText);
        return;
    }
    // Without a picture the squares are drawn at the preview's size as it is now, so they are drawn
    // again when it changes (see showBoard).
    const QImage picture =
        hasPicture ? prepared->image
                   : numberedSquares(boardPreview->contentsRect().size(), cols->value(), rows->value());
    if (picture.isNull()) {
        boardPreview->setPixmap(QPixmap());
        modeNote->setText(modeText);
        return;
    }
    const BoardPreview board =
        drawBoardPreview(picture, cols->value(), rows->value(), modeValue, cardBackColor);
    drawnBoard = board.board;
    boardPreview->setText(QString());
    boardPreview->setToolTip(
        hasPicture ? QString()
                   : QStringLiteral("No picture: the card plays as %1 \u00D7 %2 numbered squares")
                         .arg(cols->value())
                         .arg(rows->value()));
    showBoard();
    if (modeValue != 1)
        modeText +=
            QStringLiteral(" This board has %1 stone%2; each start of the card places the gap and the "
                           "stones anew.")
                .arg(board.stones)
                .arg(board.stones == 1 ? QString() : QStringLiteral("s"));
    modeNote->setText(modeText);
}

void MakerWindow::showBoard() {
    if (drawnBoard.isNull())
        return;
    const QSize area = boardPreview->contentsRect().size();
    if (chosenPicture.isEmpty() &&
        drawnBoard.width() !=
            std::min(area.width() / cols->value(), area.height() / rows->value()) * cols->value()) {
        // The numbered squares are drawn for the size they are shown at.
        drawPreview();
        return;
    }
    // Shrunk to fit, never enlarged: a small picture shows as small as the card will show it.
    const bool fits = drawnBoard.width() <= area.width() && drawnBoard.height() <= area.height();
    const QImage shown =
        fits ? drawnBoard : drawnBoard.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    boardPreview->setPixmap(QPixmap::fromImage(shown));
}

void MakerWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() && !event->mimeData()->urls().isEmpty() &&
        event->mimeData()->urls().first().isLocalFile())
        event->acceptProposedAction();
}

void MakerWindow::dropEvent(QDropEvent* event) {
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        std::string reason;
        switch (droppedKind(path, reason)) {
        case DroppedKind::Picture:
            choosePicture(path);
            break;
        case DroppedKind::Tune:
            chooseTune(path);
            break;
        case DroppedKind::Other:
            showProblem(QStringLiteral("'%1' is neither a picture (%2) nor a MIDI tune.")
                            .arg(path, QString::fromLatin1(acceptedPictureKinds())),
                        Cause::DroppedFile);
            break;
        case DroppedKind::Unreadable: {
            QString text = QString::fromStdString(reason) + QLatin1Char('.');
            text[0] = text[0].toUpper();
            showProblem(text, Cause::DroppedFile);
            break;
        }
        }
    }
    event->acceptProposedAction();
}
