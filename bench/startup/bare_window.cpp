// A bare Qt main window with a menu bar, a three-panel status bar and a painted area of a given size:
// the floor that the game window's start-up is compared against.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <cstdlib>

namespace {

class PatternArea : public QWidget {
public:
    PatternArea(int width, int height) { setFixedSize(width, height); }

protected:
    void paintEvent(QPaintEvent*) override {
        // A checker pattern, so an observer can tell the painted area from the empty window.
        QPainter painter(this);
        const int cell = 32;
        for (int y = 0; y < height(); y += cell)
            for (int x = 0; x < width(); x += cell)
                painter.fillRect(x, y, cell, cell, ((x + y) / cell) % 2 ? QColor(200, 120, 40) : QColor(40, 90, 160));
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int width = argc > 2 ? std::atoi(argv[1]) : 640;
    const int height = argc > 2 ? std::atoi(argv[2]) : 480;
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    for (const char* menu : {"&Game", "&Options", "&Help"}) {
        QMenu* m = window.menuBar()->addMenu(QString::fromLatin1(menu));
        m->addAction(QStringLiteral("&First"));
        m->addAction(QStringLiteral("&Second"));
    }
    window.setCentralWidget(new PatternArea(width, height));
    for (int w : {175, 150, 200}) {
        auto* panel = new QLabel(QStringLiteral("Panel"));
        panel->setFixedWidth(w);
        window.statusBar()->addWidget(panel);
    }
    window.show();
    return QApplication::exec();
}
