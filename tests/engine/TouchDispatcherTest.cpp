// Touch dispatch: priority order, swallowing, claimed touches through their phases, the on/off switch,
// registration rules, changes to the entries during a dispatch, and layers as handlers.
#include "engine/TouchDispatcher.h"

#include "engine/Layer.h"
#include "platform/system/Errors.h"
#include "tests/support/CaseName.h"
#include "tests/support/DirectorGLTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Limelight::TouchDispatcher;
using platform::NSSet;
using platform::UIEvent;
using platform::UITouch;
using Log = std::vector<std::string>;

// Writes one log entry for every phase it receives, as "name phase touch", into a log shared with
// the other handlers. TouchBegan answers with the claim flag fixed at construction. Before
// answering, it runs the optional onBegan hook, which lets a test change the dispatcher's entries,
// or throw, in the middle of a dispatch.
class RecordingHandler : public Limelight::Support::ITouchHandler {
public:
    RecordingHandler(std::string name, bool claims, std::shared_ptr<Log> log)
        : name(std::move(name))
        , claims(claims)
        , log(std::move(log)) {}

    bool TouchBegan(const std::shared_ptr<UITouch>& touch, UIEvent*) override {
        // The entry is written before the hook runs, so a hook that throws still leaves "began" in
        // the log, which the error test expects.
        Record("began", touch);
        if (onBegan) {
            onBegan();
        }
        // The cases show that only touches answered with true here receive the later phases.
        return claims;
    }
    void TouchMoved(const std::shared_ptr<UITouch>& touch, UIEvent*) override { Record("moved", touch); }
    void TouchEnded(const std::shared_ptr<UITouch>& touch, UIEvent*) override { Record("ended", touch); }
    void TouchCancelled(const std::shared_ptr<UITouch>& touch, UIEvent*) override {
        Record("cancelled", touch);
    }

    // Not owned; it points at the fixture's map. While it is null, every entry ends in "?".
    std::map<const UITouch*, std::string>* touchNames = nullptr;
    std::function<void()> onBegan;

private:
    void Record(const char* phase, const std::shared_ptr<UITouch>& touch) {
        // operator[] inserts an empty name for a touch the map doesn't hold, so such a touch logs
        // with an empty name rather than failing.
        log->push_back(name + " " + phase + " " + (touchNames ? (*touchNames)[touch.get()] : "?"));
    }

    std::string name;
    bool claims;
    std::shared_ptr<Log> log;
};

class TouchDispatcherFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The dispatcher is a shared singleton, so it is reset on both sides of every test;
        // otherwise entries from one test would reach the next. The two touches are named by
        // address as t0 and t1.
        testsupport::ResetEngineSingletons();
        for (const char* name : {"t0", "t1"}) {
            auto touch = std::make_shared<UITouch>(nullptr, platform::CGPoint{}, 0.0);
            touchNames[touch.get()] = name;
            touches.push_back(touch);
        }
    }
    void TearDown() override { testsupport::ResetEngineSingletons(); }

    std::shared_ptr<RecordingHandler> Handler(const std::string& name, bool claims = true) {
        // Every handler writes to the same log, so the order of calls across handlers can be read
        // from one vector.
        auto handler = std::make_shared<RecordingHandler>(name, claims, log);
        handler->touchNames = &touchNames;
        return handler;
    }
    NSSet<UITouch> Set(const std::vector<int>& indices) const {
        NSSet<UITouch> set;
        for (int i : indices) {
            // Indices refer to touches, which always holds exactly t0 and t1, so 0 and 1 are the
            // only valid values.
            set.Add(touches[std::size_t(i)]);
        }
        return set;
    }

    TouchDispatcher& dispatcher = TouchDispatcher::Shared();
    // One event is reused for every dispatch; no handler reads it.
    UIEvent event{platform::UIEventType::Touches, platform::UIEventSubtype::None, 0};
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::vector<std::shared_ptr<UITouch>> touches;
    std::map<const UITouch*, std::string> touchNames;
};

// The four touch phases, plus turning dispatch off and on; the switch steps ignore their index
// list.
enum class Step { Began, Moved, Ended, Cancelled, SwitchOff, SwitchOn };

struct Registration {
    // The claim flag is taken only from a name's first registration; later registrations of that
    // name reuse the object and change only the arguments passed to AddTargetedHandler.
    const char* handler; // the same name twice registers the same handler object again
    int priority;
    bool swallows;
    bool claims;
};

struct DispatchCase {
    const char* name;
    std::vector<Registration> registrations;
    std::vector<std::pair<Step, std::vector<int>>> steps;
    Log expected;
};

class TouchDispatchTest : public TouchDispatcherFixture,
                          public ::testing::WithParamInterface<DispatchCase> {};

// Each case registers its handlers, runs its steps in order, and then compares the whole log at
// once, so a single case checks both the order of calls and which calls happen.
TEST_P(TouchDispatchTest, DeliversAsExpected) {
    std::map<std::string, std::shared_ptr<RecordingHandler>> handlers;
    for (const Registration& r : GetParam().registrations) {
        auto& handler = handlers[r.handler];
        if (!handler) {
            // The claim flag is read only here. In SecondRegistrationOfAHandlerIsIgnored, the
            // third registration's true claim flag is never applied, so "a" still declines.
            handler = Handler(r.handler, r.claims);
        }
        dispatcher.AddTargetedHandler(handler, r.priority, r.swallows);
    }
    for (const auto& [step, indices] : GetParam().steps) {
        const NSSet<UITouch> set = Set(indices);
        switch (step) {
        case Step::Began:
            dispatcher.TouchesBegan(set, &event);
            break;
        case Step::Moved:
            dispatcher.TouchesMoved(set, &event);
            break;
        case Step::Ended:
            dispatcher.TouchesEnded(set, &event);
            break;
        case Step::Cancelled:
            dispatcher.TouchesCancelled(set, &event);
            break;
        case Step::SwitchOff:
            dispatcher.SetDispatchEvents(false);
            break;
        case Step::SwitchOn:
            dispatcher.SetDispatchEvents(true);
            break;
        }
    }
    EXPECT_EQ(*log, GetParam().expected);
}

// Order example from the first case: lower priority goes first, so c at -1 comes first, then b
// before a because both are at 0 and b was added later, then d at 1. A swallowing claimer takes
// only the touches it claimed out of the set. A touch that is switched off keeps its claim and
// receives its next phase once dispatch is switched on again.
INSTANTIATE_TEST_SUITE_P(
    TouchDispatcher, TouchDispatchTest,
    ::testing::Values(
        DispatchCase{
            "LowerPriorityFirstLaterAdditionFirstAmongEquals",
            {{"a", 0, false, false}, {"b", 0, false, false}, {"c", -1, false, false}, {"d", 1, false, false}},
            {{Step::Began, {0}}},
            {"c began t0", "b began t0", "a began t0", "d began t0"}},
        DispatchCase{"SwallowedOneTouchSetStopsAtTheClaimer",
                     {{"later", 1, false, true}, {"a", 0, true, true}},
                     {{Step::Began, {0}}, {Step::Moved, {0}}, {Step::Ended, {0}}},
                     {"a began t0", "a moved t0", "a ended t0"}},
        DispatchCase{"SwallowingTakesOnlyClaimedTouchesOut",
                     {{"later", 1, false, true}, {"a", 0, true, true}},
                     {{Step::Began, {0, 1}}},
                     {"a began t0", "a began t1"}},
        DispatchCase{
            "WithoutSwallowingBothClaimAndBothGetEveryPhase",
            {{"b", 1, false, true}, {"a", 0, false, true}},
            {{Step::Began, {0}}, {Step::Moved, {0}}, {Step::Cancelled, {0}}},
            {"a began t0", "b began t0", "a moved t0", "b moved t0", "a cancelled t0", "b cancelled t0"}},
        DispatchCase{"UnclaimedTouchGetsNoLaterPhase",
                     {{"a", 0, true, false}},
                     {{Step::Began, {0}}, {Step::Moved, {0}}, {Step::Ended, {0}}},
                     {"a began t0"}},
        DispatchCase{"LaterPhasesReachOnlyTheClaimer",
                     {{"claims", 1, false, true}, {"declines", 0, false, false}},
                     {{Step::Began, {0}}, {Step::Moved, {0}}},
                     {"declines began t0", "claims began t0", "claims moved t0"}},
        DispatchCase{"EndedTouchIsForgotten",
                     {{"a", 0, true, true}},
                     {{Step::Began, {0}}, {Step::Ended, {0}}, {Step::Moved, {0}}, {Step::Ended, {0}}},
                     {"a began t0", "a ended t0"}},
        DispatchCase{"CancelledTouchIsForgotten",
                     {{"a", 0, true, true}},
                     {{Step::Began, {0}}, {Step::Cancelled, {0}}, {Step::Moved, {0}}},
                     {"a began t0", "a cancelled t0"}},
        DispatchCase{"SwitchedOffNothingArrivesAndClaimsStay",
                     {{"a", 0, true, true}},
                     {{Step::Began, {0}},
                      {Step::SwitchOff, {}},
                      {Step::Began, {1}},
                      {Step::Moved, {0}},
                      {Step::Ended, {0}},
                      {Step::Cancelled, {0}},
                      {Step::SwitchOn, {}},
                      {Step::Moved, {0}}},
                     {"a began t0", "a moved t0"}},
        DispatchCase{"SecondRegistrationOfAHandlerIsIgnored",
                     {{"a", 5, false, false}, {"b", 0, false, false}, {"a", -10, true, true}},
                     {{Step::Began, {0}}},
                     {"b began t0", "a began t0"}},
        DispatchCase{"EmptySetCallsNoHandler", {{"a", 0, false, true}}, {{Step::Began, {}}}, {}}),
    testsupport::CaseName());

// First, at priority 0, runs before second, at 1, and removes second from inside its own began
// call. Second still gets t0 from that set, but the next set reaches only first.
TEST_F(TouchDispatcherFixture, HandlerRemovedDuringADispatchStillGetsThatSet) {
    auto first = Handler("first", false);
    auto second = Handler("second", false);
    dispatcher.AddTargetedHandler(second, 1, false);
    dispatcher.AddTargetedHandler(first, 0, false);
    // The lambda holds a raw pointer rather than a shared one, so it keeps no reference and the
    // dispatcher's entry remains second's only owner.
    first->onBegan = [this, target = second.get()] { dispatcher.RemoveHandler(target); };
    std::weak_ptr<RecordingHandler> watch = second;
    second.reset(); // the dispatcher's entry is its only owner now

    dispatcher.TouchesBegan(Set({0}), &event);
    // The entry has been released by the time this set's dispatch returns, so the removal takes
    // full effect once the dispatch ends.
    EXPECT_TRUE(watch.expired());
    dispatcher.TouchesBegan(Set({1}), &event);
    EXPECT_EQ(*log, (Log{"first began t0", "second began t0", "first began t1"}));
}

// The handler added inside first's hook would come after first, at priority 1, yet it misses the
// set that was being dispatched and is first reached by t1.
TEST_F(TouchDispatcherFixture, HandlerAddedDuringADispatchGetsOnlyLaterSets) {
    auto first = Handler("first", false);
    auto added = Handler("added", false);
    dispatcher.AddTargetedHandler(first, 0, false);
    first->onBegan = [&] { dispatcher.AddTargetedHandler(added, 1, false); };

    dispatcher.TouchesBegan(Set({0}), &event);
    dispatcher.TouchesBegan(Set({1}), &event);
    EXPECT_EQ(*log, (Log{"first began t0", "first began t1", "added began t1"}));
}

TEST_F(TouchDispatcherFixture, HandlerErrorLeavesTheDispatchAndKeepsEarlierClaims) {
    // By priority, the order is claimer, then failing, then never. Claimer claims t0 before
    // failing throws. The exception leaves TouchesBegan, so never is not called. Failing's claim
    // is never recorded, because it never returned, so Ended reaches only claimer.
    auto claimer = Handler("claimer");
    auto failing = Handler("failing");
    auto never = Handler("never");
    dispatcher.AddTargetedHandler(never, 2, false);
    dispatcher.AddTargetedHandler(failing, 1, false);
    dispatcher.AddTargetedHandler(claimer, 0, false);
    failing->onBegan = [] { throw platform::InvalidOperationException("handler failed"); };

    EXPECT_THROW(dispatcher.TouchesBegan(Set({0}), &event), platform::InvalidOperationException);
    dispatcher.TouchesEnded(Set({0}), &event);
    EXPECT_EQ(*log, (Log{"claimer began t0", "failing began t0", "claimer ended t0"}));
}

TEST_F(TouchDispatcherFixture, NullHandlersAreRefusedAndUnknownOnesIgnored) {
    try {
        // FAIL() returns from the test, so reaching it ends the test with a failure; the exception
        // must name the parameter "handler".
        dispatcher.AddTargetedHandler(nullptr, 0, true);
        FAIL() << "no error";
    } catch (const platform::ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "handler");
    }
    try {
        dispatcher.RemoveHandler(nullptr);
        FAIL() << "no error";
    } catch (const platform::ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "handler");
    }
    auto stranger = Handler("stranger");
    // Removing a handler that was never registered does nothing, and after these calls the
    // dispatcher has no entries, so the dispatch logs nothing.
    EXPECT_NO_THROW(dispatcher.RemoveHandler(stranger.get()));
    dispatcher.TouchesBegan(Set({0}), &event);
    EXPECT_TRUE(log->empty());
}

// A layer that registers itself as the application's layers do and counts its registrations; it
// overrides no touch operation.
class RegisteringLayer : public Limelight::Layer {
public:
    // Counts its calls and registers its own shared pointer at priority 0 as a swallowing handler.
    // Touch enabling calls this each time it is switched on.
    void RegisterWithTouchDispatcher() override {
        ++registrations;
        TouchDispatcher::Shared().AddTargetedHandler(SharedAs<Layer>(), 0, true);
    }
    int registrations = 0;
};

// A plain layer's touch operations raise, so a dispatch shows whether it is registered.
TEST_F(TouchDispatcherFixture, PlainLayerRegistersNothingAndDisablingRemovesAnyway) {
    auto layer = std::make_shared<Limelight::Layer>();
    // Enabling touch on a plain layer registers nothing, so the dispatch finds no entries and does
    // not throw.
    layer->SetIsTouchEnabled(true);
    EXPECT_NO_THROW(dispatcher.TouchesBegan(Set({0}), &event));

    dispatcher.AddTargetedHandler(layer, 0, true);
    // The plain layer's TouchBegan raises, and the exception passes out through TouchesBegan.
    EXPECT_THROW(dispatcher.TouchesBegan(Set({1}), &event), platform::NotImplementedException);
    // Disabling touch removes the entry even though the layer did not add it itself.
    layer->SetIsTouchEnabled(false);
    EXPECT_NO_THROW(dispatcher.TouchesBegan(Set({1}), &event));
}

TEST_F(TouchDispatcherFixture, RegisteredLayerWithoutOverridesRaisesNotImplemented) {
    auto layer = std::make_shared<RegisteringLayer>();
    layer->SetIsTouchEnabled(true);
    // The second enabling registers the layer again, which the dispatcher ignores as a repeat
    // registration, so one disabling is enough to remove the layer.
    layer->SetIsTouchEnabled(true);
    EXPECT_EQ(layer->registrations, 2);
    EXPECT_THROW(dispatcher.TouchesBegan(Set({0}), &event), platform::NotImplementedException);

    layer->SetIsTouchEnabled(false);
    EXPECT_NO_THROW(dispatcher.TouchesBegan(Set({0}), &event));
}

} // namespace
