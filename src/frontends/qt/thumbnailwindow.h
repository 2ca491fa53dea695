// The thumbnail window: the whole unbevelled picture, stretched to the window, on top.
#pragma once

#include "frontends/qt/framewatch.h"

#include <QMargins>
#include <QWidget>
#include <functional>

class QImage;

class ThumbnailWindow : public QWidget {
    Q_OBJECT
public:
    // onCloseBox runs (deferred to the event loop) when the user closes the window with its
    // close box; the game window then switches the thumbnail off.
    ThumbnailWindow(QWidget* owner, std::function<void()> onCloseBox);
    ~ThumbnailWindow() override;

    // Not owned. nullptr paints white and keeps the window's size and place.
    void SetPicture(const QImage* picture);
    const QImage* Picture() const { return picture; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceInWorkAreaCorner();
    void PlaceAgainWhenTheFrameArrives();
    const QImage* picture = nullptr;
    // The frame counted by the last placement; a window manager tells its size only after the
    // window is on screen.
    QMargins placedFrame;
    bool placedBeforeFrameKnown = false;
    FrameWatch frameWatch{this, [this] { PlaceAgainWhenTheFrameArrives(); }};
    std::function<void()> onCloseBox;
};
