// Tells a window that was placed before its frame was known when the frame has come.
//
// A window manager frames a window after it is shown and tells the frame's size in a property.
// Qt notes the property without sending any event, and on a loaded machine it may arrive after
// the window's last move, resize or exposure, so none of those can be counted on to say the
// frame is there. The watch asks for the frame at a short interval until it is more than
// nothing, then calls back once. It gives up after a few seconds, for a window manager that
// draws no frame at all.
#pragma once

#include <QTimer>
#include <functional>

class QWidget;

class FrameWatch {
public:
    FrameWatch(QWidget* window, std::function<void()> frameKnown);
    // Starts watching, or goes on watching for the full time from now.
    void Start();
    void Stop();

private:
    void Check();

    QWidget* window;
    std::function<void()> frameKnown;
    QTimer timer;
    int checksLeft = 0;
};
