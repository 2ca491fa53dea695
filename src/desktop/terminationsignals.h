// The signals that end the program from outside (SIGTERM, SIGINT, SIGHUP, SIGQUIT), noted in the
// signal handler and reported on the event loop, where cleaning up is safe.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

class TerminationSignals : public QObject {
public:
    // Catches the signals from now on. A second signal of a kind already caught ends the
    // program at once, as it would have without this catcher.
    TerminationSignals();
    // Gives the signals their default action back.
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    static const int Caught[4];

    // Called on the event loop with the signal's number, once for each signal caught.
    std::function<void(int)> OnSignal;

private:
    void readNotes();

    int readEnd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};
