// The program: a game window for the card at the end of this very file, and its greeting.
#include "buildsettings.h"
#include "desktop/dialogs.h"
#include "desktop/shell.h"
#include "desktop/terminationsignals.h"
#include "desktop/tilvaroapplication.h"
#include "frontends/qt/cardlocation.h"
#include "frontends/qt/gameimages.h"
#include "frontends/qt/gamewindow.h"
#include "frontends/qt/greetingwindow.h"
#include "frontends/qt/licences.h"
#include "game/gametexts.h"
#include "launcher/displaycheck.h"
#include "process/systemclock.h"
#include "sound/canberrasounds.h"
#include "sound/fluidmediaplayer.h"

#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>

namespace {

// Whether Qt will open the X display: asked for by name, or chosen for want of a Wayland session.
bool UsesX11() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && *platform != '\0')
        return std::strcmp(platform, "xcb") == 0;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return wayland == nullptr || *wayland == '\0';
}

} // namespace

int main(int argc, char** argv) {
    // The player reads no command line but these questions, answered before any window exists;
    // anything else goes to Qt, whose own options (-display, -platform) every Qt program takes.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("Usage: %s [--version | --licences]\n"
                    "\n"
                    "Plays the greeting card appended to this program; without a card, a numbered puzzle.\n"
                    "\n"
                    "  -h, --help    show this help\n"
                    "  --version     show the version\n"
                    "  --licences    show the licences of this program and of what it carries\n",
                    argv[0]);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", GameText::ProductName, TilvaroVersion);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--licences") == 0)
        return PrintLicences();
    // Qt aborts, blaming its own installation, when the X display it is pointed at is gone; that
    // is a closed session, and says so.
    if (const char* display = std::getenv("DISPLAY");
        display != nullptr && *display != '\0' && UsesX11() && displayAnswers(display) != 0) {
        std::fprintf(stderr,
                     "tilvaro: this card needs a graphical desktop, and the display %s does not answer: the "
                     "desktop session it belonged to may have ended.\n",
                     display);
        return 1;
    }
    // The card is read and its picture decoded on a thread of its own while the window is built.
    // Where the card is comes first: a portable card's launcher hands it over in the environment,
    // which is changed only while this is the one thread.
    const std::string cardPath = CardFilePath();
    auto cardAhead =
        std::async(std::launch::async, [cardPath] { return ReadCardFile(cardPath, DecodeCardPicture); });

    TilvaroApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tilvaro"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tilvaro.png")));

    // Caught before the private folder is made, so none of these signals finds it unguarded.
    // Ended from outside (a log-out, kill, Ctrl+C): no question, the unpacked files go as at any
    // exit, and an open message box ends with the program. A signal may come while the window is
    // still being built, a start-up error on the screen: that box's own loop ends, and the program
    // ends as soon as the window exists, never waiting for a second signal.
    TerminationSignals endSignals;
    int endedBy = 0;
    TFormMain* game = nullptr;
    endSignals.OnSignal = [&endedBy, &game](int signal) {
        if (endedBy != 0)
            return;
        endedBy = signal;
        if (game != nullptr)
            game->FormClose();
        QCoreApplication::exit(128 + signal);
    };

    QtDialogs dialogs;
    CanberraSounds sounds;
    DesktopShell shell;
    SystemClock clock;
    auto player = std::make_unique<FluidMediaPlayer>();
    FluidMediaPlayer* tunePlayer = player.get();

    TFormMain FormMain(PlatformServices{dialogs, sounds, shell, clock, std::move(player), cardPath,
                                        [tunePlayer] { tunePlayer->Preload(); },
                                        [&cardAhead] { return cardAhead.get(); }});
    std::unique_ptr<GreetingWindow> FormProgress;
    FormMain.SetFormProgressMaker([&shell, &FormMain, &FormProgress] {
        // Owned by the game window as the desktop sees it, so it is minimised and restored with it.
        FormProgress = std::make_unique<GreetingWindow>(shell, &FormMain);
        // Only the game window's closing ends the program; the greeting goes with it.
        FormProgress->setAttribute(Qt::WA_QuitOnClose, false);
        return FormProgress.get();
    });
    game = &FormMain;
    if (endedBy != 0) {
        FormMain.FormClose();
        return 128 + endedBy;
    }
    FormMain.show();
    // The first showing reads the card and may itself stop at a message.
    if (endedBy != 0)
        return 128 + endedBy;
    return QApplication::exec();
}
