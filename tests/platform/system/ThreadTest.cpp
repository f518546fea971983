// Platform threads on the manual clock: sleeps wake when the clock passes them, stop requests wake
// them at once, and the liveness test follows the body.
#include "platform/system/Thread.h"
#include "platform/system/Clock.h"
#include "platform/system/Console.h"
#include "platform/system/Errors.h"
#include "tests/support/ManualClock.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

class ThreadTest : public ::testing::Test {
protected:
    testsupport::ManualClock clock;
};

TEST_F(ThreadTest, SleepWakesWhenTheManualClockPassesItAndNotBefore) {
    std::atomic<bool> woke{false};
    std::atomic<bool> sleptFully{false};
    platform::Thread thread([&] {
        sleptFully = platform::Thread::Sleep(0.1);
        woke = true;
    });
    thread.Start();
    clock.Settle();
    platform::Clock::Advance(platform::Clock::FromSeconds(0.099));
    clock.Settle();
    EXPECT_FALSE(woke);
    EXPECT_TRUE(thread.IsAlive());
    platform::Clock::Advance(platform::Clock::FromSeconds(0.001));
    thread.Join();
    EXPECT_TRUE(woke);
    EXPECT_TRUE(sleptFully);
    EXPECT_FALSE(thread.IsAlive());
}

TEST_F(ThreadTest, StopRequestWakesALongSleepAtOnce) {
    std::atomic<int> results{0};
    std::int64_t before = platform::Clock::Now();
    platform::Thread thread([&] {
        if (!platform::Thread::Sleep(2.0)) {
            ++results;
        }
        // Once stopped, every later sleep returns at once as well.
        if (!platform::Thread::Sleep(2.0)) {
            ++results;
        }
    });
    thread.Start();
    clock.Settle();
    thread.RequestStop();
    thread.Join();
    EXPECT_EQ(results, 2);
    EXPECT_EQ(platform::Clock::Now(), before);
}

TEST_F(ThreadTest, StartTwiceRaisesAndAnEscapingErrorIsReported) {
    std::vector<std::string> lines;
    platform::Console::Capture capture([&](const std::string& line) { lines.push_back(line); });
    platform::Thread thread([] { throw platform::InvalidOperationException("boom"); });
    thread.Start();
    EXPECT_THROW(thread.Start(), platform::InvalidOperationException);
    thread.Join();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("boom"), std::string::npos);
}

TEST_F(ThreadTest, StopAllEndsAThreadThatNeverStopsItself) {
    std::atomic<int> loops{0};
    {
        platform::Thread forever([&] {
            for (;;) {
                platform::Thread::Sleep(1.0);
                ++loops;
            }
        });
        forever.Start();
    }
    clock.Advance(2.5);
    EXPECT_EQ(loops, 2);
    platform::Thread::StopAll();
}

// A process limit on threads: the kernel refuses the new thread's stack. Run in a child of its own, whose
// address space is capped just above what it already uses; the child's status says what Start did.
[[noreturn]] void StartWithoutRoomForAStack() {
    platform::Thread thread([] {}, "the test's worker");
    std::ifstream status("/proc/self/status");
    rlim_t used = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0) {
            used = std::stoull(line.substr(7)) * 1024;
        }
    }
    const rlimit cap{used + (1 << 20), RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &cap);
    try {
        thread.Start();
    } catch (const platform::Exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        std::_Exit(thread.IsAlive() ? 4 : 3);
    }
    std::_Exit(0);
}

// The sanitizers' runtimes need address space of their own on the way, so this runs in the plain build.
TEST(ThreadStartTest, AThreadTheSystemCannotStartIsNamedAndLeftUnstarted) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "an address-space cap also starves the sanitizer's runtime";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartWithoutRoomForAStack(), ::testing::ExitedWithCode(3),
                "^cannot start the test's worker: Resource temporarily unavailable\n");
#endif
}

} // namespace
