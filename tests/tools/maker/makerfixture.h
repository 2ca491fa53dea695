// The maker window's test fixture: a window on the offscreen platform with the real tune player on
// a silent driver, a scratch folder, and what the tests do through the window as a person would.
#pragma once

#include "makerwindow.h"
#include "scratchdir.h"
#include "sound/fluidmediaplayer.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <utility>

inline constexpr QRgb kPictureColour = qRgb(0x30, 0xA0, 0x50);

// A BMP of one colour, so every tile's middle shows that colour and nothing else.
inline std::string writePicture(const ScratchDir& dir, const std::string& name, int width, int height,
                                QRgb colour = kPictureColour) {
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    const std::string path = dir.path(name);
    EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
    return path;
}

inline std::unique_ptr<MediaPlayer> silentTunePlayer() {
    return std::make_unique<FluidMediaPlayer>(std::vector<std::string>{FluidMediaPlayer::kNullDriver});
}

// Counts the file dialogs that open, and closes each at once.
class DialogCounter {
public:
    DialogCounter() {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                ++opened;
                dialog->reject();
            }
        });
        poll.start(10);
    }
    int opened = 0;

private:
    QTimer poll;
};

class MakerWindowTest : public ::testing::Test {
protected:
    MakerWindowTest()
        : window([this] {
              auto made = silentTunePlayer();
              tunePlayer = made.get();
              return made;
          }) {
        window.show();
    }

    template <class W> W* find(const char* name) {
        W* widget = window.findChild<W*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString text(const char* name) { return find<QLabel>(name)->text(); }

    // Waits for the signal that follows what was just asked, unless it came already.
    static void waitFor(QSignalSpy& spy) {
        if (spy.isEmpty())
            ASSERT_TRUE(spy.wait(60000));
    }
    void choosePicture(const std::string& path) {
        QSignalSpy ready(&window, &MakerWindow::pictureReady);
        window.choosePicture(QString::fromStdString(path));
        EXPECT_TRUE(find<QWidget>("progress")->isVisible())
            << "the picture is prepared while the window goes on";
        waitFor(ready);
    }
    void chooseTune(const std::string& path) {
        QSignalSpy ready(&window, &MakerWindow::tuneReady);
        window.chooseTune(QString::fromStdString(path));
        waitFor(ready);
    }
    void setBoard(int cols, int rows) {
        for (auto [name, value] : {std::pair{"cols", cols}, std::pair{"rows", rows}}) {
            QSpinBox* box = find<QSpinBox>(name);
            if (box->value() == value)
                continue;
            QSignalSpy ready(&window, &MakerWindow::pictureReady);
            box->setValue(value);
            waitFor(ready);
        }
    }
    void setMode(int mode) {
        QComboBox* box = find<QComboBox>("mode");
        box->setCurrentIndex(box->findData(mode));
    }
    bool save(const std::string& path) {
        QSignalSpy finished(&window, &MakerWindow::cardFinished);
        window.saveCardTo(QString::fromStdString(path));
        waitFor(finished);
        return !finished.isEmpty() && finished.first().first().toBool();
    }

    // The colour in the middle of cell (col, row) of the board preview as it is shown.
    QRgb cellColour(int col, int row, int cols, int rows) {
        const QImage shown = find<QLabel>("boardPreview")->pixmap().toImage();
        EXPECT_FALSE(shown.isNull());
        const int x = (2 * col + 1) * (shown.width() / cols) / 2,
                  y = (2 * row + 1) * (shown.height() / rows) / 2;
        return shown.pixel(x, y) & 0xFFFFFF;
    }

    ScratchDir dir;
    MediaPlayer* tunePlayer = nullptr; // the one the window made, once it made one
    MakerWindow window;
};
