// The signals that end the program from outside reach the event loop, each once.
#include "desktop/terminationsignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(TerminationSignals, EachEndingSignalIsReportedOnTheEventLoop) {
    for (const int signal : TerminationSignals::Caught) {
        SCOPED_TRACE(signal);
        TerminationSignals signals;
        std::vector<int> seen;
        signals.OnSignal = [&seen](int caught) { seen.push_back(caught); };
        ASSERT_EQ(kill(getpid(), signal), 0);
        // Noted in the handler only: nothing runs before the event loop does.
        EXPECT_TRUE(seen.empty());
        QElapsedTimer waited;
        waited.start();
        while (seen.empty() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(seen, std::vector<int>{signal});
    }
}

TEST(TerminationSignals, ASecondSignalEndsTheProgramAtOnce) {
    EXPECT_EXIT(
        {
            TerminationSignals signals;
            kill(getpid(), SIGTERM);
            kill(getpid(), SIGTERM);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

} // namespace
