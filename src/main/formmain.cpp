// The game window's life: construction, unpacking the card, the first showing, closing.
#include "main/formmain.h"

#include "about/tformabout.h"
#include "buildsettings.h"
#include "card/cardreader.h"
#include "card/codepage.h"
#include "main/boardview.h"
#include "orgwnd/torgwindow.h"
#include "game/clock.h"
#include "platform/dialogs.h"
#include "game/mediaplayer.h"
#include "platform/tempfolder.h"
#include "platform/tilvaroapplication.h"
#include "progress/tformprogress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMoveEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace {

constexpr uint32_t clGray = 0x808080;
constexpr uint32_t clSilver = 0xC0C0C0;
constexpr int kLayoutClientWidth = 688;
constexpr int kLayoutClientHeight = 434;
constexpr int kStatusBarHeight = 19;

QString DefaultGreeting() {
    return QStringLiteral("Tilvaro Lite\nVersion ") + QString::fromUtf8(TilvaroVersion) + QLatin1Char('\n') +
           QString::fromUtf8(RightsNotice) + QLatin1Char('\n') + QString::fromUtf8(MakerWebAddress);
}

QString CardText(const std::string& bytes) {
    return QString::fromStdString(windows1252ToUtf8(bytes));
}

std::string JoinPath(const std::string& folder, const char* name) {
    // Without the private folder there is nowhere safe to unpack to.
    if (folder.empty())
        throw std::runtime_error("The temporary folder could not be created.");
    if (folder.back() == '/')
        return folder + name;
    return folder + '/' + name;
}

} // namespace

TFormMain::TFormMain(PlatformServices services, QWidget* parent)
    : QMainWindow(parent), MediaPlayer(std::move(services.mediaPlayer)), dialogs(services.dialogs),
      sounds(services.sounds), shell(services.shell), clock(services.clock),
      cardPath(std::move(services.cardPath)), afterFirstPaint(std::move(services.afterFirstPaint)),
      readCardContents(std::move(services.readCardContents)) {
    setWindowTitle(QStringLiteral("Tilvaro Lite"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tilvaro.png")));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);

    Board = new BoardView(*this);
    Board->setFixedSize(kLayoutClientWidth, kLayoutClientHeight - kStatusBarHeight);
    setCentralWidget(Board);
    CreateMenus();
    CreateStatusBar();
    Timer = new QTimer(this);
    Timer->setInterval(250);
    connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
    Timer->start();

    BackColor = clGray;
    // The grey is the board area's own; the menu bar and the status bar keep the desktop's colours.
    QPalette pal = Board->palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    Board->setPalette(pal);
    Puzzle = std::make_unique<TPuzzle>(0, 0);
    const uint32_t t = Now();
    StartTick = t;
    StopTick = t;
    LastSecond = 0;
    TileColor1 = clSilver;
    TileColor2 = clGray;
    NumberFont = std::make_unique<QFont>();
    SetBoardMode(3);

    if (MediaPlayer)
        MediaPlayer->OnNotify = [this] { MediaPlayerNotify(); };

    setFixedSize(kLayoutClientWidth, menuBar()->sizeHint().height() + kLayoutClientHeight);
    CentreOnDesktop();
    FormCreate();
}

TFormMain::~TFormMain() {
    // The thumbnail refers to ThumbnailBitmap; it goes before the bitmaps do.
    OrgWindow.reset();
    if (MediaPlayer)
        MediaPlayer->OnNotify = nullptr;
}

void TFormMain::CreateMenus() {
    Game1 = menuBar()->addMenu(QStringLiteral("&Game"));
    ScrambleMenu = Game1->addAction(QStringLiteral("&Scramble"));
    ScrambleMenu->setShortcut(QKeySequence(Qt::Key_F2));
    UnscrambleMenu = Game1->addAction(QStringLiteral("&Unscramble"));
    UnscrambleMenu->setShortcut(QKeySequence(Qt::Key_F3));
    Game1->addSeparator();
    Exit1 = Game1->addAction(QStringLiteral("E&xit"));

    Options1 = menuBar()->addMenu(QStringLiteral("&Options"));
    ShowthumbnailMenu = Options1->addAction(QStringLiteral("&Show thumbnail"));
    Options1->addSeparator();
    MusiconMenu = Options1->addAction(QStringLiteral("&Music on"));
    SoundonMenu = Options1->addAction(QStringLiteral("So&und on"));
    for (QAction* item : {ShowthumbnailMenu, MusiconMenu, SoundonMenu})
        item->setCheckable(true);

    Help1 = menuBar()->addMenu(QStringLiteral("&Help"));
    AboutMenu = Help1->addAction(QStringLiteral("&About"));

    connect(ScrambleMenu, &QAction::triggered, this, [this] { ScrambleMenuClick(); });
    connect(UnscrambleMenu, &QAction::triggered, this, [this] { UnscrambleMenuClick(); });
    connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(); });
    connect(ShowthumbnailMenu, &QAction::triggered, this, [this] { ShowthumbnailMenuClick(); });
    connect(MusiconMenu, &QAction::triggered, this, [this] { MusiconMenuClick(); });
    connect(SoundonMenu, &QAction::triggered, this, [this] { SoundonMenuClick(); });
    connect(AboutMenu, &QAction::triggered, this, [this] { AboutMenuClick(); });
}

void TFormMain::CreateStatusBar() {
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setFixedHeight(kStatusBarHeight);
    // The panels keep their widths and are cut off by a narrow window, so they sit on a strip
    // placed by hand: the status bar's own layout would shrink them below its fixed height and
    // make the window at least as wide as all three.
    auto* strip = new QWidget(StatusBar);
    strip->setGeometry(0, 0, 175 + 150 + 200, kStatusBarHeight);
    int left = 0;
    const int widths[3] = {175, 150, 200};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(strip);
        StatusPanels[i]->setTextFormat(Qt::PlainText);
        StatusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        StatusPanels[i]->setGeometry(left, 0, widths[i], kStatusBarHeight);
        left += widths[i];
    }
    setStatusBar(StatusBar);
}

uint32_t TFormMain::Now() {
    return clock.tickCount();
}

void TFormMain::ShowExceptionText(const QString& text) {
    if (auto* app = dynamic_cast<TilvaroApplication*>(QCoreApplication::instance()))
        app->ShowException(text);
    else
        dialogs.showMessage(this, text, QStringLiteral("Tilvaro"), MessageIcon::Error, MessageButtons::Ok);
}

void TFormMain::ShowError(const QString& text, const QString& title) {
    dialogs.showMessage(this, text, title, MessageIcon::Error, MessageButtons::Ok);
}

void TFormMain::SetPlayMenusEnabled(bool enabled) {
    ScrambleMenu->setEnabled(enabled);
    UnscrambleMenu->setEnabled(enabled);
}

void TFormMain::CentreOnDesktop() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    const QSize outer = frameGeometry().size();
    // A window larger than the work area keeps its title bar and menus on screen: its top-left
    // corner stays inside the area and what does not fit hangs off the right and bottom.
    move(std::max(area.left(), area.left() + (area.width() - outer.width()) / 2),
         std::max(area.top(), area.top() + (area.height() - outer.height()) / 2));
}

void TFormMain::KeepOnWorkArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    // The whole window counts, frame, menu bar and status bar included. Until the window manager
    // has told the frame the window is tested by what is known, and once more when the frame comes.
    const QRect outer = frameGeometry();
    const bool waitForFrame = isVisible() && outer == geometry() && windowHandle() != nullptr;
    if (waitForFrame != placedBeforeFrameKnown) {
        placedBeforeFrameKnown = waitForFrame;
        if (waitForFrame)
            windowHandle()->installEventFilter(this);
        else if (windowHandle() != nullptr)
            windowHandle()->removeEventFilter(this);
    }
    if (outer.right() > area.right() || outer.bottom() > area.bottom() || outer.left() < area.left() ||
        outer.top() < area.top())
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

void TFormMain::FormCreate() {
    // The window is being built: an error here is shown and the window goes on without the click.
    try {
        TempDir = createPrivateTempFolder();
        // Should the display go away, Qt ends the program at once; the unpacked files still go.
        removeFolderAtExit(TempDir);
        QFile resource(QStringLiteral(":/click.wav"));
        if (!resource.open(QIODevice::ReadOnly))
            throw std::runtime_error("Cannot load the click sound.");
        const QByteArray bytes = resource.readAll();
        ClickFile = TempDir + "click.wav";
        writeWholeFile(ClickFile, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    } catch (const std::exception& e) {
        ShowExceptionText(QString::fromUtf8(e.what()));
    }
    Puzzle->SeedRandom(static_cast<uint32_t>(clock.secondsSince1970()));
}

void TFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!FirstShow)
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
    if (!FirstShow)
        return;
    FirstShow = false;
    TileColor1 = 0xFF80FF;
    TileColor2 = 0xC08080;
    NumberFont->setFamily(QStringLiteral("Arial"));
    NumberFont->setBold(false);
    NumberFont->setItalic(false);
    NumberFont->setUnderline(false);
    NumberFont->setStrikeOut(false);
    NumberFontColor = Qt::black;

    CardContents card = readCardContents ? readCardContents() : ReadCardContents(cardPath);
    const std::optional<CardTrailer>& trailer = card.trailer;
    if (!trailer) {
        EndWithoutBoard(QStringLiteral("Cannot read the image. Please contact your vendor."),
                        QStringLiteral("Tilvaro"));
        return;
    }

    Puzzle->SetSize(trailer->BoardCols, trailer->BoardRows);
    BoardMode = trailer->BoardMode;
    BackColor = trailer->BackColor;
    const QString message = trailer->Message.empty() ? DefaultGreeting() : CardText(trailer->Message);
    const auto fillGreeting = [this, sender = CardText(trailer->Sender),
                               recipient = CardText(trailer->Recipient), message] {
        FormProgress->ShowCardTexts(sender, recipient, message);
    };
    if (FormProgress != nullptr)
        fillGreeting();

    if (trailer->PictureSize == 0) {
        PictureFile = QStringLiteral("Numeric");
    } else {
        const PayloadRead& picture = card.picture;
        if (picture.ioError) {
            EndWithoutBoard(QStringLiteral("Cannot read the image because the exe file could be corrupted."),
                            QStringLiteral("Zentrafo"));
            return;
        }
        const std::string path =
            JoinPath(TempDir, trailer->PictureIsBmp != 0 ? "tilvaro.bmp" : "tilvaro.jpg");
        PictureFile = QString::fromStdString(path);
        writeWholeFile(path, picture.bytes.data(), picture.bytes.size());
    }

    if (trailer->MusicSize == 0) {
        MusiconMenu->setEnabled(false);
    } else {
        const PayloadRead& tune = card.tune;
        if (tune.ioError) {
            EndWithoutBoard(QStringLiteral("Cannot read the image because the midi file could be corrupted."),
                            QStringLiteral("Zentrafo"));
            return;
        }
        MusicFile = JoinPath(TempDir, "tilvaro.mid");
        writeWholeFile(MusicFile, tune.bytes.data(), tune.bytes.size());
        MusiconMenu->setChecked(MusicOn);
        if (MediaPlayer)
            MediaPlayer->FileName = MusicFile;
    }
    SoundonMenu->setChecked(SoundOn);
    const bool hasTune = trailer->MusicSize != 0;
    // The payloads are in their files now; a large picture's bytes need not stay.
    card.picture = {};
    card.tune = {};

    // Taken by the reading of the picture just below, and only there: a card that ended above
    // without a board holds no decoded picture.
    pictureDecodedAhead = std::move(card.decodedPicture);
    PreparePicture(PictureFile);
    // Painted now, before the tune and the greeting, so the board is the first thing seen.
    Board->repaint();
    auto tuneAndGreeting = [this, hasTune, fillGreeting] {
        if (hasTune)
            StartMusic();
        if (FormProgress == nullptr && makeFormProgress) {
            FormProgress = makeFormProgress();
            if (FormProgress != nullptr)
                fillGreeting();
        }
        if (FormProgress != nullptr)
            FormProgress->show();
        // Only a card with a tune needs the synthesizer; a card without one never pays for it.
        if (afterFirstPaint && hasTune)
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

void TFormMain::EndWithoutBoard(const QString& text, const QString& title) {
    // The window shows the empty board behind the message.
    DrawBoard();
    ShowError(text, title);
    SetPlayMenusEnabled(false);
}

bool TFormMain::FormCloseQuery() {
    return dialogs.showMessage(this, QStringLiteral("Do you really want to exit this program?"),
                               QStringLiteral("Tilvaro"), MessageIcon::Question,
                               MessageButtons::YesNo) == MessageAnswer::Yes;
}

void TFormMain::FormClose() {
    if (MediaPlayer) {
        try {
            MediaPlayer->Close();
        } catch (...) {
            // A device that will not close is of no further concern: the program is ending.
        }
    }
    if (!ClickFile.empty())
        std::remove(ClickFile.c_str());
    if (!MusicFile.empty())
        std::remove(MusicFile.c_str());
    if (!PictureFile.isEmpty() && PictureFile.compare(QStringLiteral("Numeric"), Qt::CaseInsensitive) != 0)
        std::remove(PictureFile.toStdString().c_str());
    if (!TempDir.empty())
        removeEmptyFolder(TempDir);
}

void TFormMain::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TFormMain::Exit1Click() {
    close();
}

void TFormMain::AboutMenuClick() {
    TFormAbout box(this, shell);
    box.exec();
}
