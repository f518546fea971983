// The tick scheduler: ordering by priority, the pending lists between ticks, intervals and time scale
// as one table of scripted cases, plus the tick data, a failing callback and a nested tick.
#include "engine/TickScheduler.h"

#include "platform/system/Errors.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Limelight::TickEventArgs;
using Limelight::TickScheduler;
using TickTimer = TickScheduler::TickTimer;

// The name a case gives one of its timers, and the priority and interval the timer is made with.
struct TimerSettings {
    // Tests TickScheduler, which fires the scheduled timers on each Tick, lower priority first and
    // equal priorities in the order they were scheduled. The script test builds the case's named
    // timers, turns each step into a Schedule, Unschedule, Tick, priority or time-scale call, and
    // compares the log of fired names. A step can be armed to run inside a timer's callback, which
    // is how changes made during a tick are tested. The other tests check the per-tick event data,
    // a throwing callback, a nested Tick and null timers.
    char name;
    int priority;
    float interval;
};

// A script is a list of space-separated steps:
//   +A / -A     schedule / unschedule timer A; a trailing ! expects platform::ArgumentException
//   t0.06       one tick of 0.06 s (a bare t is 0.1 s); the log gets "|" after each tick
//   A>+B, A>-B  when A next fires, it schedules / unschedules B (once)
//   pA=5        set A's priority to 5
//   s0          set the time scale to 0
// The log holds the name of every timer as it fires.
struct SchedulerCase {
    const char* name;
    std::vector<TimerSettings> timers;
    const char* script;
    const char* fired;
};

void PrintTo(const SchedulerCase& c, std::ostream* out) {
    *out << c.name;
}

class TickSchedulerScriptTest : public ::testing::TestWithParam<SchedulerCase> {};

TEST_P(TickSchedulerScriptTest, FiresAsScripted) {
    TickScheduler scheduler;
    std::map<char, std::shared_ptr<TickTimer>> timers;
    std::map<char, std::string> armed; // timer -> step it runs when it next fires
    std::string fired;

    auto run = [&](const std::string& step) {
        // A trailing ! marks a step that must throw ArgumentException.
        const bool expectError = step.back() == '!';
        const char op = step[0];
        if (op == '+' || op == '-') {
            // at() throws for a name the case did not define, which fails the test.
            auto& timer = timers.at(step[1]);
            auto call = [&] { op == '+' ? scheduler.Schedule(timer) : scheduler.Unschedule(timer); };
            if (expectError) {
                EXPECT_THROW(call(), platform::ArgumentException) << step;
            } else {
                EXPECT_NO_THROW(call()) << step;
            }
        } else if (op == 't') {
            // stof accepts the leading-dot form, so t.06 is a tick of 0.06 s.
            scheduler.Tick(step.size() > 1 ? std::stof(step.substr(1)) : 0.1f);
            fired += '|';
        } else if (op == 'p') {
            // substr(3) skips p, the letter and =, so pA=-1 sets -1.
            timers.at(step[1])->SetPriority(std::stoi(step.substr(3)));
        } else if (op == 's') {
            scheduler.SetTimeScale(std::stof(step.substr(1)));
        } else if (step.size() > 2 && step[1] == '>') {
            armed[op] = step.substr(2);
        } else {
            FAIL() << "bad step " << step;
        }
    };

    for (const TimerSettings& setup : GetParam().timers) {
        auto timer = std::make_shared<TickTimer>(setup.priority, setup.interval);
        // Each callback logs its own name and checks that the sender is its timer.
        timer->Tick.Subscribe([&, name = setup.name](TickTimer& sender, const TickEventArgs&) {
            EXPECT_EQ(&sender, timers.at(name).get());
            fired += name;
            if (auto it = armed.find(name); it != armed.end()) {
                // The step is copied before the erase, which invalidates it->second, and the erase
                // makes the armed step run only once.
                const std::string step = it->second;
                armed.erase(it);
                run(step);
            }
        });
        timers[setup.name] = timer;
    }

    std::istringstream script(GetParam().script);
    for (std::string step; script >> step;) {
        run(step);
    }
    EXPECT_EQ(fired, GetParam().fired);
}

// ABCDE puts D below and E above the priority 0 of A, B and C.
const std::vector<TimerSettings> ABC = {{'A', 0, 0}, {'B', 0, 0}, {'C', 0, 0}};
const std::vector<TimerSettings> ABCDE = {{'A', 0, 0}, {'B', 0, 0}, {'C', 0, 0}, {'D', -1, 0}, {'E', 1, 0}};

// Timers scheduled from a callback wait for the next tick, while one unscheduled from a callback
// still fires if it comes later in that tick. +A after a pending -A keeps A's place (AB), but +A
// after the removal took effect appends it (BA). At interval 0.1 with 0.06 steps, the elapsed time
// runs 0.06 then 0.12 (fires, back to 0), so the 0.02 over is dropped. ElapsedKeptWhileIdle fires
// on 0.06 + 0.06 split by an idle gap. At time scale 0 only the interval-0 timer fires.
INSTANTIATE_TEST_SUITE_P(
    TickScheduler, TickSchedulerScriptTest,
    ::testing::Values(
        SchedulerCase{"EqualPrioritiesInScheduleOrder", ABC, "+A +B +C t t", "ABC|ABC|"},
        SchedulerCase{"LowerPriorityFirst", ABCDE, "+A +B +C +D +E t", "DABCE|"},
        SchedulerCase{"HigherPriorityScheduledFirstStillLast", ABCDE, "+E +A t +D t", "AE|DAE|"},
        SchedulerCase{"NothingBeforeTheFirstTick", ABC, "+A", ""},
        SchedulerCase{"ScheduledByACallbackStartsNextTick", ABC, "A>+B +A t t", "A|AB|"},
        SchedulerCase{"UnscheduledLaterTimerTicksOnceMore", ABC, "A>-B +A +B t t", "AB|A|"},
        SchedulerCase{"UnscheduledEarlierTimerStopsNextTick", ABC, "B>-A +A +B t t", "AB|B|"},
        SchedulerCase{"ScheduleTwiceBeforeATick", ABC, "+A +A! t", "A|"},
        SchedulerCase{"ScheduleAnActiveTimer", ABC, "+A t +A! t", "A|A|"},
        SchedulerCase{"ScheduleThenUnscheduleBeforeATick", ABC, "+A -A t t", "||"},
        SchedulerCase{"RescheduleWhileWaitingForRemoval", ABC, "+A +B t -A +A t", "AB|AB|"},
        SchedulerCase{"UnscheduleNeverScheduled", ABC, "-A! t", "|"},
        SchedulerCase{"UnscheduleTwiceBeforeATick", ABC, "+A t -A -A! t", "A||"},
        SchedulerCase{"ScheduleAgainAfterRemoval", ABC, "+A +B t -A t +A t", "AB|B|BA|"},
        SchedulerCase{"PriorityChangeCountsWhenNextActive", ABC, "+A +B t pA=-1 t -A t +A t", "AB|AB|B|AB|"},
        SchedulerCase{"IntervalZeroFiresOnZeroDelta", {{'A', 0, 0}}, "+A t0 t0", "A|A|"},
        SchedulerCase{
            "IntervalDropsTheRemainder", {{'A', 0, 0.1f}}, "+A t.06 t.06 t.06 t.06 t.06 t.06", "|A||A||A|"},
        SchedulerCase{"ElapsedKeptWhileIdle", {{'A', 0, 0.1f}}, "+A t.06 -A t.06 t.06 +A t.06", "|||A|"},
        SchedulerCase{"TimeScaleZero", {{'A', 0, 0}, {'B', 0, 0.1f}}, "s0 +A +B t1 t1 t1", "A|A|A|"}),
    testsupport::CaseName());

TEST(TickSchedulerTest, TickDataCountsFromZeroAndIncludesThisDelta) {
    TickScheduler scheduler;
    // Time scale 2 doubles each delta, so 0.25, 0.5 and 0.125 become 0.5, 1.0 and 0.25, and the
    // totals 0.5, 1.5 and 1.75 include the current delta.
    scheduler.SetTimeScale(2);
    auto a = std::make_shared<TickTimer>();
    auto b = std::make_shared<TickTimer>();
    std::vector<const TickEventArgs*> seen;
    std::vector<float> deltas, totals;
    std::vector<int> counts;
    a->Tick.Subscribe([&](TickTimer&, const TickEventArgs& args) {
        seen.push_back(&args);
        deltas.push_back(args.Delta());
        totals.push_back(args.TotalTime());
        counts.push_back(args.TickCount());
    });
    b->Tick.Subscribe([&](TickTimer&, const TickEventArgs& args) { seen.push_back(&args); });
    scheduler.Schedule(a);
    scheduler.Schedule(b);

    scheduler.Tick(0.25f);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], seen[1]) << "one event-data object per tick";
    scheduler.Tick(0.5f);
    scheduler.Tick(0.125f);

    EXPECT_EQ(deltas, (std::vector<float>{0.5f, 1.0f, 0.25f}));
    EXPECT_EQ(totals, (std::vector<float>{0.5f, 1.5f, 1.75f}));
    // TickCount is 0 during the first tick.
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 2}));
}

TEST(TickSchedulerTest, FailingCallbackEndsTheTickAndTheNextTickRunsNormally) {
    TickScheduler scheduler;
    auto a = std::make_shared<TickTimer>();
    auto b = std::make_shared<TickTimer>();
    bool fail = true;
    std::string fired;
    std::vector<int> counts;
    a->Tick.Subscribe([&](TickTimer&, const TickEventArgs& args) {
        fired += 'A';
        counts.push_back(args.TickCount());
        if (fail) {
            fail = false;
            throw platform::Exception("callback failed");
        }
    });
    b->Tick.Subscribe([&](TickTimer&, const TickEventArgs&) { fired += 'B'; });
    scheduler.Schedule(a);
    scheduler.Schedule(b);

    // The exception leaves Tick, so B does not fire in that tick.
    EXPECT_THROW(scheduler.Tick(0.1f), platform::Exception);
    EXPECT_EQ(fired, "A");
    scheduler.Tick(0.1f);
    EXPECT_EQ(fired, "AAB");
    // The failed tick still counted, so the next tick's count is 1.
    EXPECT_EQ(counts, (std::vector<int>{0, 1}));
}

TEST(TickSchedulerTest, TickFromInsideATickIsAnInvalidOperation) {
    TickScheduler scheduler;
    auto a = std::make_shared<TickTimer>();
    auto b = std::make_shared<TickTimer>();
    a->Tick.Subscribe([&](TickTimer&, const TickEventArgs&) {
        scheduler.Schedule(b);
        // Calling Tick from inside a callback throws, and the exception escapes the outer Tick.
        scheduler.Tick(0.1f);
    });
    scheduler.Schedule(a);
    EXPECT_THROW(scheduler.Tick(0.1f), platform::InvalidOperationException);
    // Clearing A's callback keeps the next tick from nesting again.
    a->Tick.Clear();
    // The outer tick left cleanly: the next one applies the addition and runs both.
    int bFired = 0;
    b->Tick.Subscribe([&](TickTimer&, const TickEventArgs&) { ++bFired; });
    // B, scheduled inside the failed tick, is still pending and fires in this one.
    scheduler.Tick(0.1f);
    EXPECT_EQ(bFired, 1);
}

TEST(TickSchedulerTest, NullTimerIsAnArgumentNullError) {
    TickScheduler scheduler;
    for (bool schedule : {true, false}) {
        try {
            // Both calls refuse null by naming the parameter timer.
            schedule ? scheduler.Schedule(nullptr) : scheduler.Unschedule(nullptr);
            ADD_FAILURE() << "no error";
        } catch (const platform::ArgumentNullException& error) {
            EXPECT_EQ(error.ParamName(), "timer");
        }
    }
}

TEST(TickSchedulerTest, SharedRunsAtTimeScaleOneAndTimersStartNeutral) {
    // The shared scheduler starts at time scale 1, and a default timer has priority 0 and interval
    // 0.
    EXPECT_EQ(TickScheduler::Shared().TimeScale(), 1.0f);
    const TickTimer timer;
    EXPECT_EQ(timer.Priority(), 0);
    EXPECT_EQ(timer.Interval(), 0.0f);
    const TickTimer prioritised(3);
    EXPECT_EQ(prioritised.Priority(), 3);
    EXPECT_EQ(prioritised.Interval(), 0.0f);
}

} // namespace
