// The signals that end the program from outside, carried from the handler to the event loop
// through a pipe: writing to a pipe is one of the few things a signal handler may do.
#include "desktop/terminationsignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int noteEnd = -1;

void noteSignal(int signal) {
    const int savedErrno = errno;
    const auto note = static_cast<unsigned char>(signal);
    // A full pipe already holds notes enough to end the program.
    [[maybe_unused]] const ssize_t written = write(noteEnd, &note, 1);
    errno = savedErrno;
}

} // namespace

const int TerminationSignals::Caught[4] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

TerminationSignals::TerminationSignals() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd_ = ends[0];
    noteEnd = ends[1];
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readNotes(); });

    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : Caught)
        sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    if (readEnd_ < 0)
        return;
    for (const int signal : Caught)
        std::signal(signal, SIG_DFL);
    notifier_.reset();
    close(noteEnd);
    noteEnd = -1;
    close(readEnd_);
}

void TerminationSignals::readNotes() {
    unsigned char notes[16];
    ssize_t count = 0;
    while ((count = read(readEnd_, notes, sizeof notes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            if (OnSignal)
                OnSignal(notes[i]);
    }
}
