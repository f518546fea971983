// The action manager and Node::RunAction: null arguments, start at adding, waiting while a node does
// not run, the order of writers, removal in the middle of a walk, actions added from a step, and an
// action that fails in every tick without leaving its list.
#include "engine/ActionManager.h"

#include "engine/Action.h"
#include "engine/FadeIn.h"
#include "engine/FadeOut.h"
#include "engine/MoveTo.h"
#include "engine/Node.h"
#include "engine/ScaleTo.h"
#include "engine/TickScheduler.h"
#include "platform/system/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Limelight;
using Base::Node;
using platform::CGPoint;

// Keeps the root's IsDone (true): stepped once, then removed. Writes what happens to a shared log.
class LoggingAction : public Action {
public:
    // The log is shared with the test, so the entries of several actions show the order of their
    // calls.
    LoggingAction(std::string name, std::shared_ptr<std::vector<std::string>> log)
        : name(std::move(name))
        , log(std::move(log)) {}

    // Logged when the action is added, since adding starts it.
    void Start() override { log->push_back("start " + name); }
    // Logs first and then runs onStep, so a test can add actions while the manager is in the
    // middle of its walk.
    void Step(float) override {
        log->push_back("step " + name);
        if (onStep) {
            onStep();
        }
    }

    std::string name;
    std::shared_ptr<std::vector<std::string>> log;
    std::function<void()> onStep;
};

class ActionManagerTest : public ::testing::Test {
protected:
    // Reset in both SetUp and TearDown, so the shared manager carries no actions or nodes between
    // tests.
    void SetUp() override { ActionManager::Shared().ResetForTesting(); }
    void TearDown() override { ActionManager::Shared().ResetForTesting(); }

    // The manager is stepped by the shared tick scheduler, so a scheduler tick steps every listed
    // action.
    static void Tick(float dt) { TickScheduler::Shared().Tick(dt); }
    // A count of 2 means the test's reference plus the manager's list entry; it holds only while
    // the test keeps exactly one copy.
    template <typename T> static bool Listed(const std::shared_ptr<T>& action) {
        return action.use_count() == 2;
    }

    // A new node does not run, and its actions wait, so nodes that should step are switched on
    // here.
    static std::shared_ptr<Node> RunningNode() {
        auto node = std::make_shared<Node>();
        node->SetIsRunning(true);
        return node;
    }

    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
};

// Each call must throw ArgumentNullException naming the first null parameter, so both null gives
// "action". Afterwards the action's use count of 1 and its null target show that no failed call
// left it in the manager or set its target.
TEST_F(ActionManagerTest, NullArgumentsAddNothing) {
    auto node = RunningNode();
    auto action = std::make_shared<MoveTo>(1, CGPoint{1, 1});
    auto& manager = ActionManager::Shared();
    const struct {
        const char* name;
        std::function<void()> call;
        const char* param;
    } cases[] = {
        {"RunAction without action", [&] { node->RunAction(nullptr); }, "action"},
        {"AddAction without action", [&] { manager.AddAction(nullptr, node); }, "action"},
        {"AddAction without target", [&] { manager.AddAction(action, nullptr); }, "target"},
        {"AddAction without either", [&] { manager.AddAction(nullptr, nullptr); }, "action"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            // Reached only when the call returned without throwing.
            ADD_FAILURE() << "no error";
        } catch (const platform::ArgumentNullException& error) {
            EXPECT_EQ(error.ParamName(), c.param);
        }
    }
    EXPECT_EQ(action.use_count(), 1);
    EXPECT_EQ(action->Target(), nullptr);
}

// MoveTo from x 10 to 20 over 1 s. The first 0.25 s tick is the first step at progress 0 and
// writes back the start of 10, overriding the move to 50; 0.5 s more gives progress 0.5, x 15.
TEST_F(ActionManagerTest, RunActionReturnsTheActionStartedOnItsNode) {
    auto node = RunningNode();
    node->SetPosition(10, 10);
    auto action = std::make_shared<MoveTo>(1, CGPoint{20, 10});
    EXPECT_EQ(node->RunAction(action), action);
    EXPECT_EQ(action->Target(), node);

    // The start position was read when the action was added, not at its first step.
    node->SetPosition(50, 50);
    Tick(0.25f);
    EXPECT_EQ(node->Position(), (CGPoint{10, 10}));
    Tick(0.5f);
    EXPECT_EQ(node->Position(), (CGPoint{15, 10}));
}

// Ticks step nothing while the node does not run. Once it runs, the first tick is progress 0 and
// the second 0.25, so x 25. Stopped again, x stays 25 and the action stays listed; running again,
// one 0.25 s tick gives 50.
TEST_F(ActionManagerTest, ActionsOfANodeThatDoesNotRunWaitWithTheirProgress) {
    auto node = std::make_shared<Node>();
    auto action = node->RunAction(std::make_shared<MoveTo>(1, CGPoint{100, 0}));
    Tick(0.25f);
    Tick(0.25f);
    EXPECT_EQ(node->Position().x, 0);

    node->SetIsRunning(true);
    Tick(0.25f); // the first step: progress 0
    Tick(0.25f);
    EXPECT_EQ(node->Position().x, 25);

    node->SetIsRunning(false);
    Tick(0.25f);
    Tick(0.25f);
    EXPECT_EQ(node->Position().x, 25);
    EXPECT_TRUE(Listed(action));

    node->SetIsRunning(true);
    Tick(0.25f);
    EXPECT_EQ(node->Position().x, 50);
}

// Both moves start from (0, 0). After the half-second tick the first writes (50, 0) and the second
// overwrites it with (0, 50), because it was added later.
TEST_F(ActionManagerTest, TheActionAddedLaterWritesLast) {
    auto node = RunningNode();
    node->RunAction(std::make_shared<MoveTo>(1, CGPoint{100, 0}));
    node->RunAction(std::make_shared<MoveTo>(1, CGPoint{0, 100}));
    Tick(0);
    Tick(0.5f);
    EXPECT_EQ(node->Position(), (CGPoint{0, 50}));
}

// The second node got its first action before the first node did, so both its actions, a then c,
// are stepped before b.
TEST_F(ActionManagerTest, NodesAreSteppedInTheOrderTheyFirstGotAnAction) {
    auto first = RunningNode();
    auto second = RunningNode();
    second->RunAction(std::make_shared<LoggingAction>("a", log));
    first->RunAction(std::make_shared<LoggingAction>("b", log));
    second->RunAction(std::make_shared<LoggingAction>("c", log));
    // Clears the three start entries, so only the steps remain.
    log->clear();
    Tick(0.1f);
    EXPECT_EQ(*log, (std::vector<std::string>{"step a", "step c", "step b"}));
}

// The second tick logs nothing, because the action was removed after its one step.
TEST_F(ActionManagerTest, TheRootActionIsSteppedOnceAndRemoved) {
    auto node = RunningNode();
    auto action = std::make_shared<LoggingAction>("root", log);
    node->RunAction(action);
    Tick(0.1f);
    Tick(0.1f);
    EXPECT_EQ(*log, (std::vector<std::string>{"start root", "step root"}));
    EXPECT_FALSE(Listed(action));
}

// Tick(0) is the first step for all three; quick is removed after it. The 0.5 s tick finishes the
// 0.5 s move at x 10 and removes it, and the scale still gets its half second in that tick: from 1
// to 3, halfway is 2.
TEST_F(ActionManagerTest, AFinishedActionMakesWayForTheNextInTheSameTick) {
    auto node = RunningNode();
    auto shortMove = node->RunAction(std::make_shared<MoveTo>(0.5f, CGPoint{10, 0}));
    auto quick = node->RunAction(std::make_shared<LoggingAction>("quick", log));
    auto scale = std::make_shared<ScaleTo>(1, 3, 3);
    node->RunAction(scale);
    Tick(0);
    EXPECT_FALSE(Listed(quick));
    Tick(0.5f);
    EXPECT_FALSE(Listed(shortMove));
    EXPECT_EQ(node->Position().x, 10);
    // Stepped in the tick in which the move before it finished.
    EXPECT_EQ(scale->Elapsed(), 0.5f);
    EXPECT_EQ(node->ScaleX(), 2);
    EXPECT_TRUE(Listed(scale));
}

// Each of the 40 rounds adds one action to the same node and one to a new node.
TEST_F(ActionManagerTest, ActionsAddedFromAStepJoinTheWalkSafely) {
    auto node = RunningNode();
    std::vector<std::shared_ptr<Node>> others;
    auto spawner = std::make_shared<LoggingAction>("spawner", log);
    // Enough additions to make both the node's list and the list of nodes grow past their capacity.
    spawner->onStep = [&] {
        for (int i = 0; i < 40; ++i) {
            node->RunAction(std::make_shared<LoggingAction>("same" + std::to_string(i), log));
            others.push_back(RunningNode());
            others.back()->RunAction(std::make_shared<LoggingAction>("other" + std::to_string(i), log));
        }
    };
    node->RunAction(spawner);
    log->clear();
    Tick(0.1f);

    // Every added action was started at once and, being behind the walk, stepped in the same tick.
    EXPECT_EQ(log->size(), 1u + 40 * 4);
    EXPECT_EQ(std::count(log->begin(), log->end(), "step same39"), 1);
    EXPECT_EQ(std::count(log->begin(), log->end(), "step other39"), 1);
    log->clear();
    // All the logging actions were removed after their one step, so the second tick logs nothing.
    Tick(0.1f);
    EXPECT_TRUE(log->empty());
}

// A FadeIn on a plain Node throws InvalidCastException naming FadeIn on every tick, yet stays
// listed and not done. The move behind it on the same node, and the FadeOut on a node that got its
// action later, are never stepped.
TEST_F(ActionManagerTest, AFadeOnANodeWithoutTextureFailsInEveryTickAndStays) {
    auto node = RunningNode();
    auto fade = node->RunAction(std::make_shared<FadeIn>(1));
    auto later = std::make_shared<MoveTo>(1, CGPoint{100, 0});
    node->RunAction(later);
    auto fadeOut = RunningNode()->RunAction(std::make_shared<FadeOut>(1));

    // Three ticks show that the failure repeats instead of removing the action.
    for (int tick = 0; tick < 3; ++tick) {
        SCOPED_TRACE(testing::Message() << "tick " << tick + 1);
        try {
            Tick(0.25f);
            ADD_FAILURE() << "no error";
        } catch (const platform::InvalidCastException& error) {
            EXPECT_NE(std::string(error.what()).find("FadeIn"), std::string::npos) << error.what();
        }
        EXPECT_TRUE(Listed(fade));
        EXPECT_FALSE(fade->IsDone());
    }
    // The error left the manager's tick at once: nothing after the fade was stepped.
    EXPECT_EQ(later->Elapsed(), 0);
    EXPECT_EQ(node->Position().x, 0);
    EXPECT_TRUE(Listed(fadeOut));
}

} // namespace
