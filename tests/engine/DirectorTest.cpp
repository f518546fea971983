// The director's frames on the manual clock: the order inside a frame, the elapsed time, pausing, the
// scene operations with their deferred switch, transition scenes, the frame timer and the frame's error
// handler. Scenes hold recording nodes that log their entry, exit and draws.
#include "engine/Director.h"

#include "engine/Scene.h"
#include "engine/TickScheduler.h"
#include "engine/TransitionScene.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/system/Clock.h"
#include "platform/system/Console.h"
#include "platform/system/Errors.h"
#include "platform/uikit/UIApplication.h"
#include "tests/support/DirectorFrameTest.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RecordingNode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using Limelight::Scene;
using Limelight::TickScheduler;
using testsupport::RecordingNode;
using Log = RecordingNode::Log;

// One period at 60 frames a second, the interval Resume gives back, and the delta expected for a
// normal frame.
constexpr double Frame = 1.0 / 60;

using testsupport::DirectorFrameTest;

// A timer scheduled from onEnter misses the frame that enters the scene, because the tick has
// already run by the time the switch happens. It fires at the next frame's tick, before the draw.
TEST_F(DirectorFrameTest, FrameTicksThenSwitchesThenDrawsAndEntryTimersStartNextFrame) {
    auto scene = MakeScene("first");
    auto late = std::make_shared<TickScheduler::TickTimer>();
    late->Tick.Subscribe([this](auto&, const auto&) { log->push_back("late timer"); });
    nodes[0]->onEnter = [late] { TickScheduler::Shared().Schedule(late); };

    Director().RunWithScene(scene);
    EXPECT_EQ(Director().RunningScene(), nullptr); // recorded only
    EXPECT_TRUE(log->empty());

    Frames(1);
    // The root scene has no parent, so its entry is logged as parent not running.
    EXPECT_EQ(*log, (Log{"tick", "enter first (parent not running)", "first"}));
    EXPECT_EQ(Director().RunningScene(), scene);
    EXPECT_TRUE(scene->IsRunning());

    log->clear();
    Frames(1);
    EXPECT_EQ(*log, (Log{"tick", "late timer", "first"}));
}

// The first frame has no earlier stamp and measures from the zero date: about 2009 years of
// 3.156e7 seconds, roughly 6.34e10, above the 6.3e10 bound.
TEST_F(DirectorFrameTest, ElapsedTimeStartsFromTheZeroDateAndNeverGoesBelowZero) {
    Director().RunWithScene(MakeScene("s"));
    Frames(1);
    ASSERT_EQ(deltas.size(), 1u);
    // Seconds since 00:00 on 1 January of year 1, for a clock in 2010.
    EXPECT_NEAR(deltas[0], platform::Clock::ToSeconds(platform::Clock::Now()), 1e4);
    EXPECT_GT(deltas[0], 6.3e10f);

    Frames(1);
    EXPECT_NEAR(deltas[1], Frame, 1e-6);

    // The user sets the clock back an hour: that frame gets 0, the next one measures normally. (The
    // frame timer's next firing moved an hour away with the clock, so these frames are run by hand.)
    using platform::Clock::Now;
    platform::Clock::SetNow(Now() - 3600 * platform::Clock::TicksPerSecond);
    // MainLoop called directly runs one frame without the timer, taking its delta from the clock
    // as set.
    Director().MainLoop();
    // The check on deltas[3] needs this step to be one period after the stamp the clock-back frame
    // recorded.
    platform::Clock::SetNow(Now() + 166'667);
    Director().MainLoop();
    ASSERT_EQ(deltas.size(), 4u);
    // The negative difference of an hour is clamped to 0 rather than passed on.
    EXPECT_EQ(deltas[2], 0.0f);
    EXPECT_NEAR(deltas[3], Frame, 1e-6);
}

// The zeroed frame still records its stamp, so the frame after it measures one period, not two,
// and the flag clears itself after a single use.
TEST_F(DirectorFrameTest, NextDeltaTimeZeroGivesOneZeroFrameAndStillAdvancesTheStamp) {
    Director().RunWithScene(MakeScene("s"));
    Frames(1);
    Director().SetNextDeltaTimeZero(true);
    Frames(2);
    ASSERT_EQ(deltas.size(), 3u);
    EXPECT_EQ(deltas[1], 0.0f);
    EXPECT_NEAR(deltas[2], Frame, 1e-6);
    EXPECT_FALSE(Director().NextDeltaTimeZero());
}

TEST_F(DirectorFrameTest, PauseSlowsFramesToAQuarterSecondAndResumeRestoresTheFirstPeriod) {
    Director().RunWithScene(MakeScene("s"));
    Frames(1);
    Director().Pause();
    Director().Pause();
    EXPECT_TRUE(Director().IsPaused());
    EXPECT_EQ(Director().AnimationInterval(), 0.25);

    deltas.clear();
    clock.Advance(1.0);
    ASSERT_EQ(deltas.size(), 4u); // complete frames, four a second
    for (float delta : deltas) {
        EXPECT_NEAR(delta, 0.25, 1e-6);
    }

    Director().Resume();
    EXPECT_FALSE(Director().IsPaused());
    EXPECT_EQ(Director().AnimationInterval(), Frame);
    deltas.clear();
    Frames(3);
    EXPECT_EQ(deltas.size(), 3u);

    Director().Resume(); // not paused: nothing
    EXPECT_EQ(Director().AnimationInterval(), Frame);
}

// The timer RunWithScene creates takes the paused quarter-second interval, so half a second gives
// two frames.
TEST_F(DirectorFrameTest, PauseBeforeTheTimerExistsStartsItSlow) {
    Director().Pause();
    Director().RunWithScene(MakeScene("s"));
    clock.Advance(0.5);
    EXPECT_EQ(deltas.size(), 2u);
    Director().Resume();
    EXPECT_EQ(Director().AnimationInterval(), Frame);
}

// The replacement waits for the next frame, a quarter second away, and then exits the old scene
// before entering the new one, all after the tick.
TEST_F(DirectorFrameTest, ReplaceWhilePausedSwitchesInTheNextSlowFrame) {
    Director().RunWithScene(MakeScene("old"));
    Frames(1);
    Director().Pause();
    Director().ReplaceScene(MakeScene("new"));
    log->clear();
    clock.Advance(0.25);
    EXPECT_EQ(*log, (Log{"tick", "exit old (parent not running)", "enter new (parent not running)", "new"}));
}

// The second ReplaceScene pops b before pushing c, so b is released without ever being entered or
// drawn, and its node's draw count stays 0.
TEST_F(DirectorFrameTest, TwoReplacementsBetweenFramesRunOnlyTheSecond) {
    Director().RunWithScene(MakeScene("a"));
    Frames(1);
    auto b = MakeScene("b");
    std::weak_ptr<Scene> watchB = b;
    Director().ReplaceScene(b);
    b.reset();
    Director().ReplaceScene(MakeScene("c"));
    EXPECT_TRUE(watchB.expired()); // popped again and dropped

    log->clear();
    Frames(1);
    EXPECT_EQ(*log, (Log{"tick", "exit a (parent not running)", "enter c (parent not running)", "c"}));
    EXPECT_EQ(nodes[1]->drawCount, 0);
}

// The stack holds the only remaining reference to a after a.reset(), so a surviving both frames
// shows that Push keeps it and that Replace pops only b above it.
TEST_F(DirectorFrameTest, PushExitsTheOldSceneButKeepsItOnTheStack) {
    auto a = MakeScene("a");
    std::weak_ptr<Scene> watchA = a;
    Director().RunWithScene(a);
    a.reset();
    Frames(1);
    Director().PushScene(MakeScene("b"));
    log->clear();
    Frames(1);
    EXPECT_EQ(*log, (Log{"tick", "exit a (parent not running)", "enter b (parent not running)", "b"}));
    EXPECT_FALSE(watchA.expired());

    // Replacing pops only the pushed scene.
    Director().ReplaceScene(MakeScene("c"));
    Frames(1);
    EXPECT_FALSE(watchA.expired());
}

// Only the scene that is running exits; the pushed scene was never entered and gets no exit. The
// view leaves the host and the run loop has no timer left to fire.
TEST_F(DirectorFrameTest, TheApplicationsEndExitsTheRunningSceneOnlyAndStopsTheFrames) {
    auto running = MakeScene("running");
    Director().RunWithScene(running);
    Frames(1);
    Director().PushScene(MakeScene("pending"));
    log->clear();

    platform::UIApplication::WillTerminate().Raise();
    EXPECT_EQ(*log, (Log{"exit running (parent not running)"}));
    EXPECT_FALSE(running->IsRunning());
    EXPECT_EQ(Director().RunningScene(), nullptr);
    EXPECT_EQ(Director().OpenGLView(), nullptr);
    EXPECT_EQ(host->Subviews().size(), 0u);
    EXPECT_EQ(platform::NSRunLoop::MainRunLoop()->NextFireDate(platform::NSDefaultRunLoopMode),
              platform::Clock::Forever);

    // No frame runs any more, and a second end finds nothing to exit.
    log->clear();
    Frames(3);
    platform::UIApplication::WillTerminate().Raise();
    EXPECT_TRUE(log->empty());
}

// Each call before the first frame makes its own timer. The first frame switches to b, the top of
// the stack, and the second timer's frame only ticks and draws b. Once a scene is running, a third
// call raises.
TEST_F(DirectorFrameTest, RunWithSceneTwiceBeforeTheFirstFrameMakesASecondTimer) {
    Director().RunWithScene(MakeScene("a"));
    Director().RunWithScene(MakeScene("b"));
    Frames(1);
    // Both timers fire every period: two frames, the first of which switches to the top scene.
    EXPECT_EQ(*log, (Log{"tick", "enter b (parent not running)", "b", "tick", "b"}));
    EXPECT_THROW(Director().RunWithScene(MakeScene("c")), platform::InvalidOperationException);
}

// Each of the three operations names the scene parameter in its null error. ReplaceScene on an
// empty stack raises because there is nothing to replace.
TEST_F(DirectorFrameTest, SceneOperationsRefuseNullAndAnEmptyStack) {
    for (auto operation : {&Limelight::Director::RunWithScene, &Limelight::Director::PushScene,
                           &Limelight::Director::ReplaceScene}) {
        try {
            (Director().*operation)(nullptr);
            ADD_FAILURE() << "no error";
        } catch (const platform::ArgumentNullException& e) {
            EXPECT_EQ(e.ParamName(), "scene");
        }
    }
    EXPECT_THROW(Director().ReplaceScene(MakeScene("a")), platform::InvalidOperationException);
    Frames(1); // no timer runs, nothing was recorded
    // A frame with an empty stack still ticks, but it switches nothing and draws nothing, as the
    // single tick in the log shows.
    Director().MainLoop();
    EXPECT_EQ(Director().RunningScene(), nullptr);
    EXPECT_EQ(*log, (Log{"tick"}));
}

// Entering a transition skips the old scene's exit, so a's node stays running. Leaving the
// transition exits it but skips b's entry, so b's node is never running.
TEST_F(DirectorFrameTest, TransitionScenesAreEnteredWithoutExitAndFollowedWithoutEntry) {
    auto transition = std::make_shared<Limelight::TransitionScene>();
    auto inside = RecordingNode::Make("transition", log);
    transition->AddChild(inside);

    Director().RunWithScene(MakeScene("a"));
    Frames(1);
    Director().ReplaceScene(transition);
    log->clear();
    Frames(1);
    EXPECT_EQ(*log, (Log{"tick", "enter transition (parent not running)", "transition"}));
    EXPECT_TRUE(nodes[0]->IsRunning());

    Director().ReplaceScene(MakeScene("b"));
    log->clear();
    Frames(1);
    EXPECT_EQ(*log, (Log{"tick", "exit transition (parent not running)", "b"}));
    EXPECT_FALSE(nodes[1]->IsRunning());
}

// The first draw throws an engine exception and the second an int; each failed frame writes one
// console line and the loop goes on, so all three frames draw.
TEST_F(DirectorFrameTest, FailingFrameWritesOneLineAndTheNextFrameRuns) {
    std::vector<std::string> lines;
    platform::Console::Capture capture([&](const std::string& line) { lines.push_back(line); });
    auto scene = MakeScene("s");
    int failures = 0;
    nodes[0]->onDraw = [&] {
        if (++failures == 1) {
            throw platform::InvalidOperationException("draw broke");
        }
        if (failures == 2) {
            throw 42; // not a std::exception
        }
    };
    Director().RunWithScene(scene);
    Frames(3);
    EXPECT_EQ(nodes[0]->drawCount, 3);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], ::testing::StartsWith("Director: the frame failed: "));
    EXPECT_THAT(lines[0], ::testing::HasSubstr("InvalidOperationException"));
    EXPECT_THAT(lines[0], ::testing::HasSubstr("draw broke"));
    EXPECT_THAT(lines[1], ::testing::StartsWith("Director: the frame failed: int"));
}

// With no view attached the frame's handler catches the failure at its first step and writes the
// single line, while WinSize raises directly.
TEST(DirectorDetachedTest, FrameWithoutAViewFailsAtItsFirstStep) {
    testsupport::ResetEngineSingletons();
    std::vector<std::string> lines;
    platform::Console::Capture capture([&](const std::string& line) { lines.push_back(line); });
    Limelight::Director::Shared().MainLoop();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ::testing::HasSubstr("not attached"));
    EXPECT_THROW(Limelight::Director::Shared().WinSize(), platform::InvalidOperationException);
}

TEST(DirectorDetachedTest, IntervalOutsideTheTimersRangeOverflows) {
    testsupport::ResetEngineSingletons();
    testsupport::ManualClock clock;
    auto& director = Limelight::Director::Shared();
    // With no timer the setter stores any value; StartAnimation then refuses a huge positive, a
    // huge negative or a NaN interval.
    for (double interval : {1e300, -1e300, std::numeric_limits<double>::quiet_NaN()}) {
        director.SetAnimationInterval(interval); // no timer yet: stored only
        EXPECT_THROW(director.StartAnimation(), platform::OverflowException) << interval;
    }
    // The reset keeps the last out-of-range interval from reaching later tests.
    testsupport::ResetEngineSingletons();
}

} // namespace
