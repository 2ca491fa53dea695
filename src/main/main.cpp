// The program: a game window for the card at the end of this very file, and its greeting.
#include "buildsettings.h"
#include "main/formmain.h"
#include "platform/canberrasounds.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/fluidmediaplayer.h"
#include "platform/shell.h"
#include "platform/tilvaroapplication.h"
#include "progress/tformprogress.h"

#include <QIcon>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // The player reads no command line but this one question, answered before any window exists.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Tilvaro Lite %s\n", TilvaroVersion);
        return 0;
    }
    TilvaroApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tilvaro"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tilvaro.png")));

    QtDialogs dialogs;
    CanberraSounds sounds;
    DesktopShell shell;
    SystemClock clock;
    auto player = std::make_unique<FluidMediaPlayer>();
    FluidMediaPlayer* tunePlayer = player.get();

    TFormMain FormMain(PlatformServices{dialogs, sounds, shell, clock, std::move(player),
                                        QCoreApplication::applicationFilePath().toStdString(),
                                        [tunePlayer] { tunePlayer->Preload(); }});
    std::unique_ptr<TFormProgress> FormProgress;
    FormMain.SetFormProgressMaker([&shell, &FormMain, &FormProgress] {
        // Owned by the game window as the desktop sees it, so it is minimised and restored with it.
        FormProgress = std::make_unique<TFormProgress>(shell, &FormMain);
        // Only the game window's closing ends the program; the greeting goes with it.
        FormProgress->setAttribute(Qt::WA_QuitOnClose, false);
        return FormProgress.get();
    });
    FormMain.show();
    QApplication::exec();
    return 0;
}
