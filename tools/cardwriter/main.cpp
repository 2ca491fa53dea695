// tilvaro-card: makes a greeting card from the player, a picture, a tune and texts, or shows one.
#include "buildsettings.h"
#include "cardmaking/cardmaker.h"
#include "cardshow.h"
#include "cardwriteroptions.h"

#include <QString>
#include <QtGlobal>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The writer says in its own words why a picture is refused; what Qt's image readers print on
    // the way through a damaged file ("libpng error: ...") is left out.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::cerr << "tilvaro-card: " << message.toStdString() << '\n';
    });
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParsedArguments parsed = parseCardWriterArguments(args);
    if (!parsed.options) {
        std::cerr << "tilvaro-card: " << parsed.error << '\n';
        return 2;
    }
    const CardWriterOptions& options = *parsed.options;
    if (options.help) {
        std::cout << cardWriterHelp();
        return 0;
    }
    if (options.version) {
        std::cout << "tilvaro-card " << TilvaroVersion << '\n';
        return 0;
    }
    if (!options.showPath.empty()) {
        std::string error;
        if (!showCard(options.showPath, std::cout, error)) {
            std::cerr << "tilvaro-card: " << error << '\n';
            return 1;
        }
        return 0;
    }
    const CardOutcome outcome = makeCard(options.card);
    if (outcome.refusal) {
        std::cerr << "tilvaro-card: " << *outcome.refusal << '\n';
        return 1;
    }
    for (const std::string& warning : outcome.warnings)
        std::cerr << "tilvaro-card: warning: " << warning << '\n';
    for (const std::string& line : outcome.done)
        std::cout << line << '\n';
    if (!outcome.forTheRecipient.empty())
        std::cout << outcome.forTheRecipient << '\n';
    return 0;
}
