// The thumbnail window: the whole unbevelled picture, stretched to the window, on top.
#pragma once

#include <QWidget>
#include <functional>

class QImage;

class TOrgWindow : public QWidget {
    Q_OBJECT
public:
    // onCloseBox runs (deferred to the event loop) when the user closes the window with its
    // close box; the game window then switches the thumbnail off.
    TOrgWindow(QWidget* owner, std::function<void()> onCloseBox);
    ~TOrgWindow() override;

    // Not owned. nullptr paints white and keeps the window's size and place.
    void SetPicture(const QImage* picture);
    const QImage* Picture() const { return picture; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void PlaceInWorkAreaCorner();
    const QImage* picture = nullptr;
    std::function<void()> onCloseBox;
};
