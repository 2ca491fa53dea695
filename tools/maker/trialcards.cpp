// Tried cards: started detached and watched through /proc, so a card goes on when the maker ends.
#include "trialcards.h"

#include "process/tempfolder.h"

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// A detached card is no child of ours, so it is waited for by its process entry: gone, or a zombie
// its new parent has not reaped yet.
bool hasEnded(qint64 pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z';
}

} // namespace

TrialCards::TrialCards(QObject* parent) : QObject(parent) {
    watch.setInterval(500);
    connect(&watch, &QTimer::timeout, this, &TrialCards::removeEnded);
}

TrialCards::~TrialCards() {
    for (const Trial& trial : trials)
        remove(trial.card);
}

std::string TrialCards::newCardPath() {
    const std::string card = createPrivateTempFolder() + "card";
    trials.push_back({card, 0});
    return card;
}

std::optional<QString> TrialCards::start(const std::string& cardPath) {
    const QString program = QString::fromStdString(cardPath);
    qint64 pid = 0;
    if (!QProcess::startDetached(
            program, {}, QString::fromStdString(std::filesystem::path(cardPath).parent_path()), &pid)) {
        discard(cardPath);
        return QStringLiteral("The card could not be started.");
    }
    for (Trial& trial : trials)
        if (trial.card == cardPath)
            trial.pid = pid;
    watch.start();
    return std::nullopt;
}

void TrialCards::discard(const std::string& cardPath) {
    std::erase_if(trials, [&](const Trial& t) { return t.card == cardPath; });
    remove(cardPath);
}

void TrialCards::removeEnded() {
    std::erase_if(trials, [](const Trial& t) {
        if (t.pid == 0 || !hasEnded(t.pid))
            return false;
        remove(t.card);
        return true;
    });
    if (std::none_of(trials.begin(), trials.end(), [](const Trial& t) { return t.pid != 0; }))
        watch.stop();
}

void TrialCards::remove(const std::string& card) {
    ::unlink(card.c_str());
    removeEmptyFolder(std::filesystem::path(card).parent_path().string() + "/");
}
