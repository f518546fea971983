// The timed actions driven through the shared action manager by scheduler ticks of chosen length: the
// timing of a run, each action's values at progress 0, 0.5 and 1, RotateTo's shorter way, a restart,
// and the constructors' durations and text form.
#include "engine/Action.h"

#include "engine/ActionManager.h"
#include "engine/FadeIn.h"
#include "engine/FadeOut.h"
#include "engine/MoveTo.h"
#include "engine/RotateTo.h"
#include "engine/ScaleTo.h"
#include "engine/TextureNode.h"
#include "engine/TickScheduler.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Limelight;
using Base::TextureNode;

// Each test gets an empty manager and a running TextureNode; the fades need a texture node, while
// on a plain Node they fail.
class ActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ActionManager::Shared().ResetForTesting();
        node = std::make_shared<TextureNode>();
        node->SetIsRunning(true);
    }
    void TearDown() override { ActionManager::Shared().ResetForTesting(); }

    static void Tick(float dt) { TickScheduler::Shared().Tick(dt); }
    // The test's reference plus the manager's list entry.
    template <typename T> static bool Listed(const std::shared_ptr<T>& action) {
        return action.use_count() == 2;
    }

    std::shared_ptr<TextureNode> node;
};

// One run of a MoveTo from x 0 to 100: its duration, the length of each tick, and what to expect
// after each one.
struct TimingCase {
    const char* name;
    float duration;
    std::vector<float> deltas;
    // The node's x after each tick; the MoveTo goes from x 0 to x 100.
    std::vector<float> x;
    // The tick (from 1) after which the action has left its list; 0: still listed at the end.
    std::size_t removedAfter;
};

class ActionTimingTest : public ActionTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(ActionTimingTest, UpdatesOncePerTickFromZeroToOne) {
    const TimingCase& c = GetParam();
    ASSERT_EQ(c.deltas.size(), c.x.size());
    auto action = node->RunAction(std::make_shared<MoveTo>(c.duration, platform::CGPoint{100, 0}));
    for (std::size_t i = 0; i < c.deltas.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "tick " << i + 1);
        Tick(c.deltas[i]);
        EXPECT_FLOAT_EQ(node->Position().x, c.x[i]);
        // Removed from tick removedAfter onward; 0 means never removed within the case.
        const bool removed = c.removedAfter != 0 && i + 1 >= c.removedAfter;
        EXPECT_EQ(Listed(action), !removed);
        EXPECT_EQ(action->IsDone(), removed);
    }
}

// The first tick always gives progress 0, however long it is. With 0.25 s ticks, x is 100 after
// the fifth tick. A zero duration ends at the second tick, and a 5 s first tick still counts for
// nothing. A total of 1.2 s stops at 100 rather than going past it, and a negative duration is
// removed after its first tick with x still 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActionTimingTest,
    ::testing::Values(
        TimingCase{"QuarterSecondTicks", 1, {0.25f, 0.25f, 0.25f, 0.25f, 0.25f}, {0, 25, 50, 75, 100}, 5},
        TimingCase{"ZeroDurationEndsOnTheSecondTick", 0, {0.1f, 0.1f}, {0, 100}, 2},
        TimingCase{"ZeroDeltaMakesNoProgress", 1, {0.25f, 0, 0, 0.5f}, {0, 0, 0, 50}, 0},
        TimingCase{"TheFirstTicksTimeIsNotCounted", 1, {5, 0.5f}, {0, 50}, 0},
        TimingCase{"OvershootStopsAtTheEnd", 1, {0.3f, 0.4f, 0.4f, 0.4f}, {0, 40, 80, 100}, 4},
        TimingCase{"NegativeDurationEndsAtOnce", -1, {0.25f, 0.25f}, {0, 0}, 1}),
    testsupport::CaseName());

// make builds the action; prepare sets the start state before adding, because the start values are
// read at adding; read returns the values watched.
struct ValuesCase {
    const char* name;
    std::function<std::shared_ptr<Action>()> make;
    std::function<void(TextureNode&)> prepare;
    std::function<std::vector<float>(const TextureNode&)> read;
    // At progress 0, 0.5 and 1.
    std::vector<float> start, half, end;
};

class ActionValuesTest : public ActionTest, public ::testing::WithParamInterface<ValuesCase> {};

TEST_P(ActionValuesTest, GoesFromTheStartValuesToTheEnd) {
    const ValuesCase& c = GetParam();
    c.prepare(*node);
    auto action = node->RunAction(c.make());
    const std::vector<float>* expected[] = {&c.start, &c.half, &c.end};
    // The 0.7 s of the first tick is not counted, so the three ticks reach progress 0, 0.5 and 1.
    const float deltas[] = {0.7f, 0.5f, 0.5f};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(testing::Message() << "tick " << i + 1);
        Tick(deltas[i]);
        const std::vector<float> values = c.read(*node);
        ASSERT_EQ(values.size(), expected[i]->size());
        for (std::size_t k = 0; k < values.size(); ++k) {
            EXPECT_FLOAT_EQ(values[k], (*expected[i])[k]) << "value " << k;
        }
    }
    // The step at progress 1 finishes the action, so it has left its list.
    EXPECT_FALSE(Listed(action));
}

// Alpha first, then red, green and blue, the order of the cases' expected values.
std::vector<float> ColorOf(const TextureNode& n) {
    const auto c = n.Color();
    return {float(c.a), float(c.r), float(c.g), float(c.b)};
}

// ScaleTo(1, 3, 0) takes x from its default of 1 to 3 and y from 2 to 0. The fades ignore the
// alpha they start with: FadeIn goes 0, 50, 100 from 200, FadeOut goes 100, 50, 0 from 7, and the
// colour channels are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActionValuesTest,
    ::testing::Values(ValuesCase{"MoveTo",
                                 [] {
                                     return std::make_shared<MoveTo>(1, platform::CGPoint{100, -40});
                                 },
                                 [](TextureNode& n) { n.SetPosition(20, 40); },
                                 [](const TextureNode& n) {
                                     return std::vector<float>{n.Position().x, n.Position().y};
                                 },
                                 {20, 40},
                                 {60, 0},
                                 {100, -40}},
                      ValuesCase{"RotateTo",
                                 [] { return std::make_shared<RotateTo>(1, 90); },
                                 [](TextureNode& n) { n.SetRotation(30); },
                                 [](const TextureNode& n) { return std::vector<float>{n.Rotation()}; },
                                 {30},
                                 {60},
                                 {90}},
                      ValuesCase{"ScaleTo",
                                 [] { return std::make_shared<ScaleTo>(1, 3, 0); },
                                 [](TextureNode& n) { n.SetScaleY(2); },
                                 [](const TextureNode& n) {
                                     return std::vector<float>{n.ScaleX(), n.ScaleY()};
                                 },
                                 {1, 2},
                                 {2, 1},
                                 {3, 0}},
                      ValuesCase{"FadeInRunsToOneHundred",
                                 [] { return std::make_shared<FadeIn>(1); },
                                 [](TextureNode& n) {
                                     n.SetColor({10, 20, 30, 200});
                                 },
                                 ColorOf,
                                 {0, 10, 20, 30},
                                 {50, 10, 20, 30},
                                 {100, 10, 20, 30}},
                      ValuesCase{"FadeOutRunsToZero",
                                 [] { return std::make_shared<FadeOut>(1); },
                                 [](TextureNode& n) {
                                     n.SetColor({10, 20, 30, 7});
                                 },
                                 ColorOf,
                                 {100, 10, 20, 30},
                                 {50, 10, 20, 30},
                                 {0, 10, 20, 30}}),
    testsupport::CaseName());

// A start and target rotation, and the turn expected between them.
struct TurnCase {
    const char* name;
    float from, to;
    // The turn made: the rotation ends at from + turn.
    float turn;
};

class RotateToTurnTest : public ActionTest, public ::testing::WithParamInterface<TurnCase> {};

// Tick(0) is the first step; the two half-second ticks give the halfway rotation and the end.
TEST_P(RotateToTurnTest, TurnsTheShorterWayWithOneCorrection) {
    const TurnCase& c = GetParam();
    node->SetRotation(c.from);
    node->RunAction(std::make_shared<RotateTo>(1, c.to));
    Tick(0);
    Tick(0.5f);
    EXPECT_FLOAT_EQ(node->Rotation(), c.from + c.turn / 2);
    Tick(0.5f);
    EXPECT_FLOAT_EQ(node->Rotation(), c.from + c.turn);
}

// From 350 to 0 turns +10, not -350. From -170 to 90 turns -100 and ends at -270. Exact half turns
// keep the sign of the target. A target of 720 or -720 is brought in by only one full turn,
// leaving a turn of 360 or -360.
INSTANTIATE_TEST_SUITE_P(Cases, RotateToTurnTest,
                         ::testing::Values(TurnCase{"From350To0", 350, 0, 10},
                                           TurnCase{"FromMinus170To90", -170, 90, -100},
                                           TurnCase{"From0To180StaysPositive", 0, 180, 180},
                                           TurnCase{"From0ToMinus180StaysNegative", 0, -180, -180},
                                           TurnCase{"From0To720TurnsOnce", 0, 720, 360},
                                           TurnCase{"From0ToMinus720TurnsOnce", 0, -720, -360},
                                           TurnCase{"From10To40", 10, 40, 30}),
                         testsupport::CaseName());

// The finished action is added again and reads its start from the node at that point. From -170 to
// 90 is the short turn of -100, so -220 halfway and -270 at the end, as in the FromMinus170To90
// case.
TEST_F(ActionTest, ARestartedRotateToTurnsFromTheNodesRotationThen) {
    auto action = std::make_shared<RotateTo>(1, 90);
    node->RunAction(action);
    Tick(0);
    Tick(1);
    ASSERT_EQ(node->Rotation(), 90);
    ASSERT_FALSE(Listed(action));

    node->SetRotation(-170);
    node->RunAction(action);
    EXPECT_FALSE(action->IsDone());
    Tick(0);
    EXPECT_EQ(node->Rotation(), -170);
    Tick(0.5f);
    EXPECT_FLOAT_EQ(node->Rotation(), -220);
    Tick(0.5f);
    EXPECT_FLOAT_EQ(node->Rotation(), -270);
    EXPECT_FALSE(Listed(action));
}

// A zero duration in the constructor is stored as 1e-8, while a negative one is kept. Tag starts
// at -1 and Target is null before the action is added; ToString shows the class name and the tag.
TEST_F(ActionTest, DurationsAndTextForm) {
    EXPECT_EQ(MoveTo(0, {}).Duration(), 1e-8f);
    EXPECT_EQ(FadeIn(-2).Duration(), -2.0f);
    FadeOut fade(3);
    // SetDuration keeps 0 as it is, unlike the constructor.
    fade.SetDuration(0);
    EXPECT_EQ(fade.Duration(), 0.0f);

    ScaleTo scale(1, 2, 2);
    EXPECT_EQ(scale.Tag(), -1);
    EXPECT_EQ(scale.Target(), nullptr);
    EXPECT_EQ(scale.ToString(), "<Limelight::ScaleTo | Tag = -1>");
    scale.SetTag(7);
    EXPECT_EQ(scale.ToString(), "<Limelight::ScaleTo | Tag = 7>");
}

} // namespace
