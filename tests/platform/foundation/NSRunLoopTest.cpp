// The main run loop against the manual clock: timer periods, order, modes, invalidation, and work
// handed over to the main thread.
#include "platform/foundation/NSRunLoop.h"
#include "platform/system/Clock.h"
#include "platform/system/Errors.h"
#include "platform/system/Thread.h"
#include "tests/support/ManualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::NSDefaultRunLoopMode;
using platform::NSRunLoop;
using platform::NSTimer;
using platform::Clock::Now;

// One timer firing: its name and the clock's tick count when it ran.
struct Fired {
    std::string name;
    std::int64_t at;
};

// The tests rely on `clock.Advance` running the main loop's default-mode timers as time moves, and
// on `clock.Settle` running work handed over by other threads.
class NSRunLoopTest : public ::testing::Test {
protected:
    std::shared_ptr<NSTimer> Add(std::string name, double period,
                                 const std::string& mode = NSDefaultRunLoopMode) {
        // A repeating timer (the final `true`) that logs its name and the current tick each time
        // it fires.
        auto timer = NSTimer::TimerWithTimeInterval(
            period,
            [this, name](NSTimer&) {
                log.push_back({name, Now()});
            },
            true);
        NSRunLoop::MainRunLoop()->AddTimer(timer, mode);
        return timer;
    }
    int Count(const std::string& name) const {
        return static_cast<int>(
            std::count_if(log.begin(), log.end(), [&](const Fired& f) { return f.name == name; }));
    }

    testsupport::ManualClock clock;
    std::vector<Fired> log;
};

TEST_F(NSRunLoopTest, SixtiethTimerFiresSixtyTimesASecondInOrderWithOthers) {
    // Time is taken before the timers are added, so the last frame can be checked against exactly
    // one second later.
    std::int64_t start = Now();
    Add("frame", 1.0 / 60);
    Add("tenth", 0.1);
    clock.Advance(1.0);
    EXPECT_EQ(Count("frame"), 60);
    EXPECT_EQ(Count("tenth"), 10);
    // The log must be in time order, even across two timers.
    for (std::size_t i = 1; i < log.size(); ++i) {
        EXPECT_LE(log[i - 1].at, log[i].at) << "entry " << i;
    }
    // Both are due at 0.1 s: the earlier added fires first. The last frame falls on the full second.
    auto firstTenth = std::find_if(log.begin(), log.end(), [](const Fired& f) { return f.name == "tenth"; });
    // At least one frame has to precede the first tenth for the lookup before it to be valid.
    ASSERT_NE(firstTenth, log.begin());
    EXPECT_EQ((firstTenth - 1)->name, "frame");
    EXPECT_EQ((firstTenth - 1)->at, firstTenth->at);
    // The sixtieth frame lands exactly on start plus one second, so summing 1/60 steps does not
    // drift.
    EXPECT_EQ(log.back().at, start + platform::Clock::TicksPerSecond);
}

TEST_F(NSRunLoopTest, TimerOfAModeTheLoopDoesNotRunNeverFires) {
    // `clock.Advance` runs only the default mode, so a timer in another mode is never due there.
    Add("tracking", 0.01, "UITrackingRunLoopMode");
    clock.Advance(1.0);
    EXPECT_TRUE(log.empty());
}

TEST_F(NSRunLoopTest, InvalidatedTimerStops) {
    std::shared_ptr<NSTimer> outside = Add("outside", 0.1);
    auto self = NSTimer::TimerWithTimeInterval(
        0.1,
        [this](NSTimer& timer) {
            log.push_back({"self", Now()});
            // The timer invalidates itself from inside its own third callback.
            if (Count("self") == 3) {
                timer.Invalidate();
            }
        },
        true);
    NSRunLoop::MainRunLoop()->AddTimer(self, NSDefaultRunLoopMode);
    // By 0.25 s, both timers have fired at 0.1 and 0.2. The self timer fires once more, at 0.3,
    // before stopping itself.
    clock.Advance(0.25);
    outside->Invalidate();
    clock.Advance(1.0);
    EXPECT_EQ(Count("outside"), 2);
    EXPECT_EQ(Count("self"), 3);
    EXPECT_FALSE(self->IsValid());
}

TEST_F(NSRunLoopTest, MissedPeriodsAreSkippedNotCaughtUp) {
    Add("frame", 0.1);
    // One pass after 0.35 s without stepping: the timer fires once and then keeps its period.
    platform::Clock::Advance(platform::Clock::FromSeconds(0.35));
    NSRunLoop::MainRunLoop()->RunPass(NSDefaultRunLoopMode);
    // A catching-up timer would have fired three times here. Instead the next firing is due at 0.4
    // s, which the 0.05 s step reaches.
    EXPECT_EQ(Count("frame"), 1);
    clock.Advance(0.05);
    EXPECT_EQ(Count("frame"), 2);
}

TEST_F(NSRunLoopTest, PerformOnMainThreadWithWaitRunsOnMainAndReturnsAfter) {
    std::thread::id mainId = std::this_thread::get_id();
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> ranBeforeReturn{false};
    std::atomic<bool> done{false};
    platform::Thread worker([&] {
        // Here `true` makes the worker wait until the main thread has run the block.
        platform::PerformOnMainThread([&] { ranOnMain = std::this_thread::get_id() == mainId; }, true);
        // This is read after the call returns, so it is true only if the block ran before the
        // return.
        ranBeforeReturn = ranOnMain.load();
        done = true;
    });
    worker.Start();
    // Runs the worker's handed-over block on this, the main, thread.
    clock.Settle();
    worker.Join();
    EXPECT_TRUE(done);
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(ranBeforeReturn);
}

// A host that waits in its own event wait learns of work, timers and wakes through the hook, from
// whichever thread they come; once the hook is cleared, nothing calls it.
std::atomic<int> hookCalls{0};

TEST_F(NSRunLoopTest, WakeHookFollowsWorkFromAnyThreadATimerAndAWake) {
    // Resets the shared counter, since it is a global that outlives each test.
    hookCalls = 0;
    auto loop = NSRunLoop::MainRunLoop();
    loop->SetWakeHook([] { ++hookCalls; });
    std::thread poster([&] { loop->Post([] {}); });
    poster.join();
    EXPECT_EQ(hookCalls.load(), 1) << "after work from another thread";
    Add("timer", 1.0);
    EXPECT_EQ(hookCalls.load(), 2) << "after a timer";
    loop->Wake();
    EXPECT_EQ(hookCalls.load(), 3) << "after a wake";
    loop->SetWakeHook(nullptr);
    loop->Post([] {});
    EXPECT_EQ(hookCalls.load(), 3) << "after the hook was cleared";
    // Runs the two posted no-op blocks so that they are not left queued.
    loop->RunPass(NSDefaultRunLoopMode);
}

TEST_F(NSRunLoopTest, PerformOnMainThreadFromMainRunsAtOnceOnlyWhenWaiting) {
    std::vector<std::string> order;
    // From the main thread, `false` only queues the block, while `true` runs its block at once,
    // ahead of the queued one.
    platform::PerformOnMainThread([&] { order.push_back("queued"); }, false);
    platform::PerformOnMainThread([&] { order.push_back("at once"); }, true);
    EXPECT_EQ(order, std::vector<std::string>{"at once"});
    NSRunLoop::MainRunLoop()->RunPass(NSDefaultRunLoopMode);
    EXPECT_EQ(order, (std::vector<std::string>{"at once", "queued"}));
}

TEST_F(NSRunLoopTest, ResetReleasesAWorkerWaitingForDroppedWork) {
    std::atomic<bool> ran{false};
    platform::Thread worker([&] { platform::PerformOnMainThread([&] { ran = true; }, true); });
    worker.Start();
    // Spins until the worker's block is queued, so that Reset has work to drop. Without the
    // release, Join would never return.
    while (!NSRunLoop::MainRunLoop()->HasPendingWork()) {
        std::this_thread::yield();
    }
    NSRunLoop::MainRunLoop()->Reset();
    worker.Join();
    EXPECT_FALSE(ran);
}

// Work or a timer may run a pass of its own; the outer pass still runs what it had taken out.
TEST_F(NSRunLoopTest, ANestedPassLeavesTheOuterPassItsWorkAndTimers) {
    auto loop = NSRunLoop::MainRunLoop();
    std::vector<std::string> order;
    loop->Post([&] {
        order.push_back("a");
        loop->Post([&] { order.push_back("posted by a"); });
        // The nested pass runs the block that "a" just posted, but not "b", which the outer pass
        // had already taken out.
        loop->RunPass(NSDefaultRunLoopMode);
    });
    loop->Post([&] { order.push_back("b"); });
    loop->RunPass(NSDefaultRunLoopMode);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "posted by a", "b"}));

    order.clear();
    const std::string other = "UITrackingRunLoopMode";
    // Three one-shot timers (`false`), all due at 0.1 s. The nested pass in the other mode fires
    // "tracking", while "second" stays with the outer pass.
    auto first = NSTimer::TimerWithTimeInterval(
        0.1,
        [&](NSTimer&) {
            order.push_back("first");
            loop->RunPass(other);
        },
        false);
    auto second = NSTimer::TimerWithTimeInterval(
        0.1, [&](NSTimer&) { order.push_back("second"); }, false);
    auto tracking = NSTimer::TimerWithTimeInterval(
        0.1, [&](NSTimer&) { order.push_back("tracking"); }, false);
    loop->AddTimer(first, NSDefaultRunLoopMode);
    loop->AddTimer(second, NSDefaultRunLoopMode);
    loop->AddTimer(tracking, other);
    // Moves time without running the loop, so one pass finds all three timers due.
    platform::Clock::Advance(platform::Clock::FromSeconds(0.1));
    loop->RunPass(NSDefaultRunLoopMode);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "tracking", "second"}));
}

TEST_F(NSRunLoopTest, AddingNullTimerRaises) {
    // A null timer is refused with the null-argument error rather than being added.
    EXPECT_THROW(NSRunLoop::MainRunLoop()->AddTimer(nullptr, NSDefaultRunLoopMode),
                 platform::ArgumentNullException);
}

} // namespace
