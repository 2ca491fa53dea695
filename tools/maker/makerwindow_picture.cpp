// The picture: chosen, dropped or typed, prepared off the window's thread, and the board preview.
#include "boardmodes.h"
#include "boardpreview.h"
#include "cardmaking/cardpicture.h"
#include "cardmaking/picturekind.h"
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

namespace {

// What a dropped file is, told by its first bytes as the writer tells them.
enum class DroppedKind { Picture, Tune, Other };

DroppedKind droppedKind(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return DroppedKind::Other;
    const QByteArray head = file.read(16);
    if (head.startsWith("MThd"))
        return DroppedKind::Tune;
    const auto* bytes = reinterpret_cast<const uint8_t*>(head.constData());
    if (pictureKindOf(std::span(bytes, static_cast<std::size_t>(head.size()))) != PictureKind::Unknown)
        return DroppedKind::Picture;
    return DroppedKind::Other;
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
                                                      lastFolder(MakerFolder::Picture), pictureFilter(),
                                                      nullptr, QFileDialog::DontUseNativeDialog);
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
            pictureNote->clear();
            drawPreview();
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
    setWorking(QStringLiteral("Preparing the picture…"));
}

void MakerWindow::preparationDone() {
    PreviewPicture result = pictureWatcher->result();
    preparing = false;
    setWorking(QString());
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
        pictureNote->clear();
    } else if (prepared && prepared->refusal) {
        pictureNote->setText(QStringLiteral("This picture cannot go on a card: ") +
                             QString::fromStdString(*prepared->refusal));
    } else if (prepared) {
        QString note = QString::fromStdString(prepared->summary);
        if (!prepared->warnings.empty())
            note += QStringLiteral("\nWarning: ") + linesOf(prepared->warnings);
        pictureNote->setText(note);
    }
    drawPreview();
    Q_EMIT pictureReady();
}

void MakerWindow::drawPreview() {
    const int modeValue = mode->currentData().toInt();
    QString modeText;
    for (const BoardModeChoice& choice : boardModeChoices())
        if (choice.mode == modeValue)
            modeText = QString::fromUtf8(choice.detail);

    const bool hasPicture = !chosenPicture.isEmpty();
    if (!hasPicture) {
        boardPreview->setPixmap(QPixmap());
        boardPreview->setText(QStringLiteral("No picture: the card plays as %1 × %2 numbered squares.")
                                  .arg(cols->value())
                                  .arg(rows->value()));
        modeNote->setText(modeText);
        return;
    }
    if (!prepared || preparedPath != chosenPicture || prepared->image.isNull()) {
        boardPreview->setPixmap(QPixmap());
        boardPreview->setText(prepared && prepared->refusal
                                  ? QStringLiteral("No preview: the picture cannot go on a card.")
                                  : QStringLiteral("Preparing the picture…"));
        modeNote->setText(modeText);
        return;
    }
    const BoardPreview board =
        drawBoardPreview(prepared->image, cols->value(), rows->value(), modeValue, cardBackColor);
    // Shrunk to fit, never enlarged: a small picture shows as small as the card will show it.
    const QSize area = boardPreview->contentsRect().size();
    const bool fits = board.board.width() <= area.width() && board.board.height() <= area.height();
    const QImage shown =
        fits ? board.board : board.board.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    boardPreview->setPixmap(QPixmap::fromImage(shown));
    if (modeValue != 1)
        modeText +=
            QStringLiteral(" This board has %1 stone%2; each start of the card places the gap and the "
                           "stones anew.")
                .arg(board.stones)
                .arg(board.stones == 1 ? QString() : QStringLiteral("s"));
    modeNote->setText(modeText);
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
        switch (droppedKind(path)) {
        case DroppedKind::Picture:
            choosePicture(path);
            break;
        case DroppedKind::Tune:
            chooseTune(path);
            break;
        case DroppedKind::Other:
            showOutcome(QStringLiteral("'%1' is neither a picture (%2) nor a MIDI tune.")
                            .arg(path, QString::fromLatin1(acceptedPictureKinds())),
                        true);
            break;
        }
    }
    event->acceptProposedAction();
}
