// tilvaro-maker: the card maker window.
#include "buildsettings.h"
#include "makeroptions.h"
#include "makersettings.h"
#include "makerwindow.h"
#include "sound/fluidmediaplayer.h"

#include <QApplication>
#include <QIcon>
#include <iostream>

// Handles the arguments first, leaving with 2 for a wrong one and 0 after help or version;
// otherwise it opens the window and returns the event loop's code.
int main(int argc, char** argv) {
    // Answered before Qt starts, so they work without a display.
    const MakerOptions options = parseMakerArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!options.error.empty()) {
        std::cerr << "tilvaro-maker: " << options.error << '\n';
        return 2;
    }
    if (options.help) {
        std::cout << makerHelp();
        return 0;
    }
    if (options.version) {
        std::cout << "tilvaro-maker " << TilvaroVersion << '\n';
        return 0;
    }
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString::fromLatin1(kMakerOrganisation));
    QCoreApplication::setApplicationName(QString::fromLatin1(kMakerApplication));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tilvaro.png")));
    // The window gets a factory, so it decides when a player is made and owns the result. Declared
    // after app, it is destroyed before it, as Qt's widgets require.
    MakerWindow window([] { return std::make_unique<FluidMediaPlayer>(); });
    window.show();
    return app.exec();
}
