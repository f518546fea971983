// The quit signals: each is noted once, from whichever thread takes it, without ending the process; an
// inherited ignore stays; SIGPIPE is ignored while they are installed; the old actions come back after.
#include "platform/host/QuitSignals.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>

namespace {

using platform::host::QuitSignals;

struct SignalCase {
    const char* name;
    int signal;
};

const SignalCase QuitCases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};

class QuitSignalTest : public ::testing::TestWithParam<SignalCase> {};

int otherNoted = 0;
void OtherHandler(int) {
    ++otherNoted;
}

TEST_P(QuitSignalTest, IsNotedFromAnotherThreadAndTheOldActionComesBack) {
    const int signal = GetParam().signal;
    struct sigaction other {};
    other.sa_handler = OtherHandler;
    sigemptyset(&other.sa_mask);
    sigaction(signal, &other, nullptr);
    {
        const QuitSignals quit;
        EXPECT_FALSE(QuitSignals::Received());
        // raise() on the worker delivers the signal to the worker.
        std::thread([signal] { raise(signal); }).join();
        EXPECT_TRUE(QuitSignals::Received());
    }
    EXPECT_EQ(otherNoted, 0);
    raise(signal);
    EXPECT_EQ(otherNoted, 1) << "the action found at construction was not put back";
    std::signal(signal, SIG_DFL);
    otherNoted = 0;
}

TEST_P(QuitSignalTest, InheritedAsIgnoredStaysIgnored) {
    const int signal = GetParam().signal;
    std::signal(signal, SIG_IGN);
    {
        const QuitSignals quit;
        raise(signal);
        EXPECT_FALSE(QuitSignals::Received());
    }
    std::signal(signal, SIG_DFL);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalTest, ::testing::ValuesIn(QuitCases), testsupport::CaseName());

TEST(QuitSignalsTest, AWriteToAPipeWithoutAReaderFailsInsteadOfEndingTheProcess) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    {
        const QuitSignals quit;
        errno = 0;
        EXPECT_EQ(write(ends[1], "x", 1), -1);
        EXPECT_EQ(errno, EPIPE);
    }
    close(ends[1]);
    struct sigaction now {};
    sigaction(SIGPIPE, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << "SIGPIPE stayed ignored";
}

} // namespace
