#include "frontends/qt/framewatch.h"

#include <QWidget>

namespace {

constexpr int CheckEveryMs = 50;
// Five seconds in all: a window manager under load has framed the window long before.
constexpr int Checks = 100;

} // namespace

FrameWatch::FrameWatch(QWidget* window, std::function<void()> frameKnown)
    : window(window), frameKnown(std::move(frameKnown)) {
    timer.setInterval(CheckEveryMs);
    QObject::connect(&timer, &QTimer::timeout, [this] { Check(); });
}

void FrameWatch::Start() {
    checksLeft = Checks;
    if (!timer.isActive())
        timer.start();
}

void FrameWatch::Stop() {
    timer.stop();
}

void FrameWatch::Check() {
    // frameGeometry() asks the window system again for as long as the frame it knows is nothing.
    if (window->isVisible() && window->frameGeometry() != window->geometry()) {
        timer.stop();
        frameKnown();
        return;
    }
    if (--checksLeft <= 0)
        timer.stop();
}
