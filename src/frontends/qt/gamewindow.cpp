// The game window's life on Qt: its widgets, the first showing, placement on the desktop, closing,
// and the window's events handed to the game.
#include "frontends/qt/gamewindow.h"

#include "desktop/dialogs.h"
#include "game/clock.h"
#include "game/gamewindowlayout.h"
#include "game/mediaplayer.h"
#include "game/placement.h"
#include "game/wavesounds.h"
#include "frontends/qt/boardview.h"
#include "frontends/qt/thumbnailwindow.h"
#include "frontends/qt/greetingwindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMoveEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>
#include <utility>

namespace {

TRect ToTRect(const QRect& r) {
    return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

} // namespace

TFormMain::TFormMain(PlatformServices services, QWidget* parent)
    : QMainWindow(parent), MediaPlayer(std::move(services.mediaPlayer)), dialogs(services.dialogs),
      shell(services.shell), files(std::move(services.cardPath), std::move(services.readCardAhead)),
      afterFirstPaint(std::move(services.afterFirstPaint)) {
    const GameWindowLayout& layout = TheGameWindow();
    setWindowTitle(QString::fromStdString(layout.Title));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tilvaro.png")));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);

    Board = new BoardView(*this);
    Board->setFixedSize(layout.ClientWidth, layout.BoardHeight());
    setCentralWidget(Board);
    CreateMenus();
    CreateStatusBar();
    Timer = new QTimer(this);
    Timer->setInterval(static_cast<int>(layout.TickMilliseconds));
    connect(Timer, &QTimer::timeout, this, [this] { Game->TimerTimer(); });
    Timer->start();
    // A slide's frames come a few milliseconds apart: a coarse timer would stretch them.
    BeatTimer = new QTimer(this);
    BeatTimer->setSingleShot(true);
    BeatTimer->setTimerType(Qt::PreciseTimer);
    connect(BeatTimer, &QTimer::timeout, this, [this] { Game->Beat(); });

    // The grey is the board area's own; the menu bar and the status bar keep the desktop's colours.
    QPalette pal = Board->palette();
    const uint32_t before = layout.BoardColourBeforeCard;
    pal.setColor(QPalette::Window, QColor((before >> 16) & 0xFF, (before >> 8) & 0xFF, before & 0xFF));
    Board->setPalette(pal);

    Game = std::make_unique<CardGame>(
        GameDevices{*this, files, services.sounds, services.clock, MediaPlayer.get()});

    setFixedSize(layout.ClientWidth, menuBar()->sizeHint().height() + layout.ClientHeight);
    CentreOnDesktop();
    Game->FormCreate();
}

TFormMain::~TFormMain() {
    // The thumbnail refers to the game's picture; it goes before the game does.
    OrgWindow.reset();
    Game.reset();
}

void TFormMain::CreateMenus() {
    // The design's names for the items, which the window keeps for whoever looks for them.
    const std::pair<GameCommand, QAction**> named[] = {{GameCommand::Scramble, &ScrambleMenu},
                                                       {GameCommand::Unscramble, &UnscrambleMenu},
                                                       {GameCommand::Exit, &Exit1},
                                                       {GameCommand::ShowThumbnail, &ShowthumbnailMenu},
                                                       {GameCommand::MusicOn, &MusiconMenu},
                                                       {GameCommand::SoundOn, &SoundonMenu},
                                                       {GameCommand::About, &AboutMenu}};
    QMenu** menus[] = {&Game1, &Options1, &Help1};
    std::size_t index = 0;
    for (const Menu& menu : TheGameWindow().Menus) {
        QMenu* built = menuBar()->addMenu(QString::fromStdString(menu.Label));
        if (index < std::size(menus))
            *menus[index++] = built;
        for (const MenuEntry& entry : menu.Entries) {
            if (entry.IsSeparator()) {
                built->addSeparator();
                continue;
            }
            QAction* item = built->addAction(QString::fromStdString(entry.Label));
            if (entry.FunctionKey > 0)
                item->setShortcut(QKeySequence(static_cast<int>(Qt::Key_F1) + entry.FunctionKey - 1));
            item->setCheckable(entry.Checkable);
            // A checkable action checks itself when triggered; the game then sets the mark it decides.
            const GameCommand command = entry.Command;
            connect(item, &QAction::triggered, this, [this, command] { Game->Command(command); });
            for (const auto& [which, member] : named)
                if (which == command)
                    *member = item;
        }
    }
}

void TFormMain::CreateStatusBar() {
    const GameWindowLayout& layout = TheGameWindow();
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setFixedHeight(layout.StatusBarHeight);
    // The panels keep their widths and are cut off by a narrow window, so they sit on a strip
    // placed by hand: the status bar's own layout would shrink them below its fixed height and
    // make the window at least as wide as all three.
    auto* strip = new QWidget(StatusBar);
    int left = 0;
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(strip);
        StatusPanels[i]->setTextFormat(Qt::PlainText);
        StatusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        StatusPanels[i]->setGeometry(left, 0, layout.PanelWidths[i], layout.StatusBarHeight);
        left += layout.PanelWidths[i];
    }
    strip->setGeometry(0, 0, left, layout.StatusBarHeight);
    setStatusBar(StatusBar);
}

void TFormMain::CentreOnDesktop() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QSize outer = frameGeometry().size();
    const WindowPoint at =
        CentredOnWorkArea(ToTRect(screen->availableGeometry()), outer.width(), outer.height());
    move(at.X, at.Y);
}

void TFormMain::KeepOnWorkArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    // Until the window manager has told the frame the window is tested by what is known, and once
    // more when the frame comes.
    const QRect outer = frameGeometry();
    const bool waitForFrame = isVisible() && outer == geometry() && windowHandle() != nullptr;
    if (waitForFrame != placedBeforeFrameKnown) {
        placedBeforeFrameKnown = waitForFrame;
        if (waitForFrame)
            windowHandle()->installEventFilter(this);
        else if (windowHandle() != nullptr)
            windowHandle()->removeEventFilter(this);
    }
    // The exposure usually brings the frame; the watch covers a frame told later still.
    if (waitForFrame)
        frameWatch.Start();
    else
        frameWatch.Stop();
    if (LiesOutsideWorkArea(ToTRect(screen->availableGeometry()), ToTRect(outer)))
        CentreOnDesktop();
}

void TFormMain::PlaceAgainOnceTheFrameIsKnown() {
    if (placedBeforeFrameKnown && frameGeometry() != geometry())
        KeepOnWorkArea();
}

void TFormMain::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    PlaceAgainOnceTheFrameIsKnown();
}

void TFormMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (isVisible() && Game->Board().Cols() != 0 && Game->Board().Rows() != 0)
        update();
    PlaceAgainOnceTheFrameIsKnown();
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    // The frame is known by the time the framed window is exposed.
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        if (showWhenExposed && windowHandle()->isExposed()) {
            showWhenExposed = false;
            QueueFormShow();
        }
        PlaceAgainOnceTheFrameIsKnown();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!Game->FirstShowToCome())
        return;
    // The card is taken once the window manager has mapped and framed the window: sized and placed
    // for the picture before that, the window would race the window manager's own placement. The
    // card is read meanwhile when something reads it ahead. Should no exposure come, the card is
    // taken a moment later all the same.
    if (windowHandle() != nullptr && !windowHandle()->isExposed()) {
        showWhenExposed = true;
        windowHandle()->installEventFilter(this);
        QTimer::singleShot(1000, this, [this] { FormShow(); });
        return;
    }
    QueueFormShow();
}

void TFormMain::QueueFormShow() {
    // Queued, so the window is on screen before the card is read.
    QMetaObject::invokeMethod(
        this, [this] { FormShow(); }, Qt::QueuedConnection);
}

void TFormMain::FormShow() {
    if (!Game->FirstShowToCome())
        return;
    const bool boardReady = Game->FormShow();
    // A card that ended without a board keeps no decoded picture.
    files.TakeDecodedPicture();
    if (!boardReady)
        return;
    // Painted now, before the tune and the greeting, so the board is the first thing seen.
    Board->repaint();
    auto tuneAndGreeting = [this] {
        Game->BoardShown();
        // Only a card with a tune needs the synthesizer; a card without one never pays for it.
        if (afterFirstPaint && Game->HasTune())
            QMetaObject::invokeMethod(this, afterFirstPaint, Qt::QueuedConnection);
    };
    if (windowHandle() == nullptr || windowHandle()->isExposed()) {
        tuneAndGreeting();
        return;
    }
    // The window manager has not mapped the window yet, so the repaint reached no screen: the board
    // is painted when the window is first exposed, and the tune and the greeting wait for that paint
    // instead of holding it back. Should no exposure come, they start a moment later all the same.
    afterBoardPainted = std::move(tuneAndGreeting);
    QTimer::singleShot(1000, this, [this] { RunAfterBoardPainted(); });
}

void TFormMain::RunAfterBoardPainted() {
    if (const std::function<void()> run = std::exchange(afterBoardPainted, nullptr))
        run();
}

void TFormMain::FormClose() {
    Game->FormClose();
}

void TFormMain::closeEvent(QCloseEvent* event) {
    // Without a Yes yet the game asks, and closes the window again once it has one.
    if (!Game->FormCloseQuery()) {
        event->ignore();
        return;
    }
    Game->FormClose();
    event->accept();
}

void TFormMain::FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
    (void)button;
    (void)shift;
    Game->FormMouseDown(x, y);
}

void TFormMain::keyPressEvent(QKeyEvent* event) {
    std::optional<ArrowKey> key;
    switch (event->key()) {
    case Qt::Key_Left:
        key = ArrowKey::Left;
        break;
    case Qt::Key_Up:
        key = ArrowKey::Up;
        break;
    case Qt::Key_Right:
        key = ArrowKey::Right;
        break;
    case Qt::Key_Down:
        key = ArrowKey::Down;
        break;
    default:
        return;
    }
    Game->FormKeyDown(*key, static_cast<uint32_t>(event->timestamp()), event->isAutoRepeat());
}

bool TFormMain::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        Game->FocusGained();
    else if (event->type() == QEvent::WindowDeactivate)
        Game->FocusLost();
    return QMainWindow::event(event);
}
