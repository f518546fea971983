// The Mark7 layer and the shared variant behaviour on an attached director with the built bundle's
// images and tone: the glow's colours, the tip's toggle and the shake.
#include "app/Mark7Layer.h"
#include "app/AppDelegate.h"
#include "app/OpenALSound.h"
#include "app/ShakeController.h"
#include "engine/ActionManager.h"
#include "engine/Scene.h"
#include "engine/TextureCache.h"
#include "engine/TickScheduler.h"
#include "engine/TouchDispatcher.h"
#include "engine/support/EAGLView.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIEvent.h"
#include "tests/app/ToyFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/DirectorGLTest.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace apptest {
namespace {

using kelvane::Mark7Layer;
using Limelight::Base::ColorF;
using platform::CGPoint;

// A Mark7 layer entered in a running scene on the attached director, with the built bundle as the
// working directory and main bundle and OpenAL Soft's null backend.
class Mark7LayerTest : public testsupport::DirectorGLTest {
protected:
    // The null backend is chosen before anything opens OpenAL. The working directory and the main
    // bundle point at the built bundle, so the relative image and tone paths resolve. `ready` is
    // cleared so the entering test sees the layer set it. One MainLoop pass enters the layer,
    // which is when its sound exists, as the final assert requires.
    void SetUp() override {
        setenv("ALSOFT_DRIVERS", "null", 1);
        previousDirectory = std::filesystem::current_path();
        const auto bundle = BuiltBundle();
        std::filesystem::current_path(bundle);
        platform::NSBundle::SetMainBundlePath(bundle.string());
        DirectorGLTest::SetUp();
        Limelight::ActionManager::Shared().ResetForTesting();
        Limelight::TextureCache::Shared().SetBasePath(std::string(kelvane::AppDelegate::TextureFolder));
        kelvane::AppDelegate::ready.store(false);
        layer = std::make_shared<Mark7Layer>();
        scene = Limelight::Scene::Create(layer);
        Director().RunWithScene(scene);
        Director().MainLoop();
        ASSERT_TRUE(layer->Sound());
    }
    // The layer exits only if still running, because one test already calls OnExit. The shared
    // action manager and texture cache are reset so no action or texture leaks into the next test.
    // The directory and bundle are restored after the director's own teardown.
    void TearDown() override {
        if (layer->IsRunning()) {
            layer->OnExit();
        }
        Limelight::ActionManager::Shared().ResetForTesting();
        Limelight::TextureCache::Shared().ResetForTesting();
        DirectorGLTest::TearDown();
        std::filesystem::current_path(previousDirectory);
        platform::NSBundle::SetMainBundlePath({});
    }

    // Steps the scheduler until the toggle's 0.15 s and the overlay's 0.2 s actions are over (the first
    // step of an action counts no time).
    static void RunActionsOut() {
        // Fourteen ticks with the first counting no time give 13/60 ≈ 0.217 s, past the 0.2 s
        // overlay fade and the 0.15 s toggle.
        for (int i = 0; i < 14; ++i) {
            Limelight::TickScheduler::Shared().Tick(1.0f / 60);
        }
    }

    // A touch of the drawing view at a GL point.
    std::shared_ptr<platform::UITouch> TouchAt(CGPoint gl) {
        // The touch lies on the director's GL view at the converted screen point, with timestamp
        // 0.
        return std::make_shared<platform::UITouch>(Director().OpenGLView(), ScreenPoint(gl), 0.0);
    }

    ALint SourceState() const { return apptest::SourceState(*layer->Sound()); }

    std::shared_ptr<Mark7Layer> layer;
    std::shared_ptr<Limelight::Scene> scene;
    std::filesystem::path previousDirectory;
};

void ExpectColor(const ColorF& actual, const ColorF& expected) {
    EXPECT_FLOAT_EQ(actual.r, expected.r);
    EXPECT_FLOAT_EQ(actual.g, expected.g);
    EXPECT_FLOAT_EQ(actual.b, expected.b);
    EXPECT_FLOAT_EQ(actual.a, expected.a);
}

// The emitter rests at 346, and a toggle moves it 50 up to 396, the same rise the plates make from
// 180 to 230.
TEST_F(Mark7LayerTest, EnteringBuildsTheGadgetTheRestingGlowTheSoundAndSetsReady) {
    EXPECT_TRUE(kelvane::AppDelegate::ready.load());
    const auto& emitter = *layer->Emitter();
    EXPECT_EQ(emitter.ZOrder(), 30);
    EXPECT_EQ(emitter.Position(), (CGPoint{160, 346}));
    EXPECT_FLOAT_EQ(emitter.ScaleX(), 4);
    ExpectColor(emitter.StartColor(), {0, 1, 0, 0});
    ExpectColor(emitter.EndColor(), {0, 0, 0, 0});
    EXPECT_EQ(layer->GlowOverlay()->Opacity(), 0);
    // The opaque overlay image loads without premultiplied alpha, so it fades by its opacity.
    EXPECT_EQ(layer->GlowOverlay()->BlendFunc().src, GLenum(GL_SRC_ALPHA));
    // The base piece keeps premultiplied blending, unlike the overlay.
    EXPECT_EQ(layer->BasePiece()->BlendFunc().src, GLenum(GL_ONE));
    EXPECT_EQ(layer->LeftArm()->Position(), (CGPoint{143, 298}));
    EXPECT_EQ(layer->FrontPlate()->ZOrder(), 19);
}

TEST_F(Mark7LayerTest, SoundingTouchInTheLowerScreenGivesTheColoursOfPitchOne) {
    auto touch = TouchAt({60, 100});
    EXPECT_TRUE(layer->TouchBegan(touch, nullptr));
    EXPECT_EQ(SourceState(), AL_PLAYING);
    EXPECT_FLOAT_EQ(layer->Pitch(), 1.0f);
    // Same rule as Mark6 but in green: pitch 1.0 gives 1.0 - 0.2 = 0.8, a spread of 1.0 - 0.7 =
    // 0.3 and a life of 1.0 - 0.4 = 0.6.
    ExpectColor(layer->Emitter()->StartColor(), {0, 0.8f, 0, 0.8f});
    ExpectColor(layer->Emitter()->StartColorVar(), {0.3f, 0.3f, 1.0f, 0.3f});
    EXPECT_FLOAT_EQ(layer->Emitter()->Life(), 0.6f);

    // Up into the top quarter and back: the pitch follows at once, and the overlay with it.
    touch->Update(platform::UITouchPhase::Moved, ScreenPoint({60, 480}), 0);
    layer->TouchMoved(touch, nullptr);
    // A life of 1.1 means pitch 1.5 at the top of the screen.
    EXPECT_FLOAT_EQ(layer->Emitter()->Life(), 1.1f);
    EXPECT_EQ(layer->GlowOverlay()->Opacity(), 152);
    touch->Update(platform::UITouchPhase::Moved, ScreenPoint({60, 200}), 0);
    layer->TouchMoved(touch, nullptr);
    EXPECT_FLOAT_EQ(layer->Pitch(), 1.0f);
    EXPECT_EQ(layer->GlowOverlay()->Opacity(), 135);

    layer->TouchEnded(touch, nullptr);
    EXPECT_EQ(SourceState(), AL_STOPPED);
    ExpectColor(layer->Emitter()->StartColor(), {0, 0, 1, 0});
    ExpectColor(layer->Emitter()->StartColorVar(), {0, 0, 0, 0});
    // Moving back to height 200 returned the pitch to 1.0, so the life left behind is 0.6.
    EXPECT_FLOAT_EQ(layer->Emitter()->Life(), 0.6f) << "keeps its last value";
}

TEST_F(Mark7LayerTest, TouchOnTheToggleSpotTogglesSilentlyForItsWholeLength) {
    // A touch beginning on the toggle spot stays silent for its whole length, even after it moves
    // into the sounding area; Busy holds until it ends.
    auto touch = TouchAt({159, 176});
    EXPECT_TRUE(layer->TouchBegan(touch, nullptr));
    EXPECT_TRUE(layer->Extended());
    EXPECT_TRUE(layer->Busy());
    touch->Update(platform::UITouchPhase::Moved, ScreenPoint({60, 100}), 0);
    layer->TouchMoved(touch, nullptr);
    EXPECT_NE(SourceState(), AL_PLAYING);
    ExpectColor(layer->Emitter()->StartColor(), {0, 1, 0, 0});
    layer->TouchEnded(touch, nullptr);
    EXPECT_FALSE(layer->Busy());
    ExpectColor(layer->Emitter()->StartColor(), {0, 0, 1, 0});

    // Just right of the spot sounds instead.
    EXPECT_TRUE(layer->TouchBegan(TouchAt({184, 176}), nullptr));
    EXPECT_TRUE(layer->Extended());
    EXPECT_EQ(SourceState(), AL_PLAYING);
}

// Where each piece stands once the toggle's actions have ended.
struct PoseCase {
    const char* name;
    // Captureless lambdas convert to this function pointer, so each case names its piece's
    // accessor.
    std::shared_ptr<Limelight::Sprite> (*piece)(const Mark7Layer&);
    CGPoint closed;
    CGPoint open;
    float openRotation;
    float openScaleY;
};

class Mark7PoseTest : public Mark7LayerTest, public ::testing::WithParamInterface<PoseCase> {};

// Each pose is checked after the actions have run out. The closed pose is checked both before and
// after, with rotation 0 and Y scale 1.
TEST_P(Mark7PoseTest, OpensAndClosesToTheFixedPose) {
    const auto& c = GetParam();
    const auto piece = c.piece(*layer);
    EXPECT_EQ(piece->Position(), c.closed);
    layer->ToggleExtended();
    RunActionsOut();
    EXPECT_EQ(piece->Position(), c.open);
    EXPECT_FLOAT_EQ(piece->Rotation(), c.openRotation);
    EXPECT_FLOAT_EQ(piece->ScaleY(), c.openScaleY);
    EXPECT_FLOAT_EQ(piece->ScaleX(), 1);
    layer->ToggleExtended();
    RunActionsOut();
    EXPECT_EQ(piece->Position(), c.closed);
    EXPECT_FLOAT_EQ(piece->Rotation(), 0);
    EXPECT_FLOAT_EQ(piece->ScaleY(), 1);
}

// On opening, the plates and arms rise 50 and the tip rises 45, squashing to Y scale 0.7. The arms
// turn -40 and 40, and the centre piece stays put.
INSTANTIATE_TEST_SUITE_P(
    Pieces, Mark7PoseTest,
    ::testing::Values(
        PoseCase{
            "BasePiece", [](const Mark7Layer& l) { return l.BasePiece(); }, {160, 180}, {160, 230}, 0, 1},
        PoseCase{
            "GlowOverlay", [](const Mark7Layer& l) { return l.GlowOverlay(); }, {160, 180}, {160, 230}, 0, 1},
        PoseCase{
            "FrontPlate", [](const Mark7Layer& l) { return l.FrontPlate(); }, {160, 180}, {160, 230}, 0, 1},
        PoseCase{
            "BackPlate", [](const Mark7Layer& l) { return l.BackPlate(); }, {160, 180}, {160, 230}, 0, 1},
        PoseCase{
            "TipPiece", [](const Mark7Layer& l) { return l.TipPiece(); }, {160, 316}, {160, 361}, 0, 0.7f},
        PoseCase{"LeftArm", [](const Mark7Layer& l) { return l.LeftArm(); }, {143, 298}, {143, 348}, -40, 1},
        PoseCase{"RightArm", [](const Mark7Layer& l) { return l.RightArm(); }, {177, 298}, {177, 348}, 40, 1},
        PoseCase{"CentrePiece",
                 [](const Mark7Layer& l) { return l.CentrePiece(); },
                 {160, 180},
                 {160, 180},
                 0,
                 1}),
    testsupport::CaseName());

// The emitter jumps at once, while the pieces glide. After two ticks, of which only the second
// counts, 1/60 s of the 0.15 s, a second toggle wins and the pieces end closed.
TEST_F(Mark7LayerTest, EmitterJumpsAtOnceAndATogglePartWayEndsAtTheNewerPose) {
    layer->ToggleExtended();
    EXPECT_EQ(layer->Emitter()->Position(), (CGPoint{160, 396}));
    EXPECT_EQ(layer->TipPiece()->Position(), (CGPoint{160, 316})) << "the pieces glide";
    Limelight::TickScheduler::Shared().Tick(1.0f / 60);
    Limelight::TickScheduler::Shared().Tick(1.0f / 60);
    layer->ToggleExtended();
    EXPECT_EQ(layer->Emitter()->Position(), (CGPoint{160, 346}));
    RunActionsOut();
    EXPECT_EQ(layer->TipPiece()->Position(), (CGPoint{160, 316}));
    EXPECT_FLOAT_EQ(layer->LeftArm()->Rotation(), 0);
}

TEST_F(Mark7LayerTest, CancelledTouchRestsTheGlowAndStopsTheTone) {
    auto touch = TouchAt({60, 100});
    layer->TouchBegan(touch, nullptr);
    // The tone is playing and the overlay is fully faded in before the cancel.
    RunActionsOut(); // the overlay's fade-in ends at 100
    layer->TouchCancelled(touch, nullptr);
    EXPECT_EQ(SourceState(), AL_STOPPED);
    ExpectColor(layer->Emitter()->StartColor(), {0, 0, 1, 0});
    ExpectColor(layer->Emitter()->StartColorVar(), {0, 0, 0, 0});
    RunActionsOut();
    EXPECT_EQ(layer->GlowOverlay()->Opacity(), 0);
}

// After OnExit, the shared dispatcher no longer delivers to the layer, so the emitter keeps its
// resting green. A toggle still flips the flag and the emitter, but the stopped layer's actions
// never move the tip.
TEST_F(Mark7LayerTest, LeavingUnregistersDisposesTheSoundAndStopsThePieces) {
    const auto sound = layer->Sound();
    layer->OnExit();
    EXPECT_FALSE(layer->IsRunning());
    EXPECT_EQ(sound->Source(), 0u) << "disposed";
    EXPECT_EQ(layer->Sound(), sound) << "the field keeps the disposed sound";
    // No touch reaches it any more.
    auto touch = TouchAt({60, 100});
    Limelight::TouchDispatcher::Shared().TouchesBegan({touch}, nullptr);
    ExpectColor(layer->Emitter()->StartColor(), {0, 1, 0, 0});
    // A toggle after leaving flips the state and moves the emitter, but its actions never run.
    layer->ToggleExtended();
    RunActionsOut();
    EXPECT_TRUE(layer->Extended());
    EXPECT_EQ(layer->Emitter()->Position(), (CGPoint{160, 396}));
    EXPECT_EQ(layer->TipPiece()->Position(), (CGPoint{160, 316}));
}

struct MotionCase {
    const char* name;
    // holdsLayer gives the controller the test's layer; toggles is whether Extended ends true.
    platform::UIEventSubtype motion;
    bool holdsLayer;
    bool toggles;
};

class ShakeControllerTest : public Mark7LayerTest, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(ShakeControllerTest, OnlyAShakeWithALayerHeldToggles) {
    const auto& c = GetParam();
    // The controller is built from an empty coder; only a shake with a layer held toggles.
    auto controller = std::make_shared<kelvane::ShakeController>(platform::NSCoder{});
    if (c.holdsLayer) {
        controller->mark7Layer = layer;
    }
    platform::UIEvent event(platform::UIEventType::Motion, c.motion, 0);
    controller->MotionEnded(c.motion, &event);
    EXPECT_EQ(layer->Extended(), c.toggles);
    EXPECT_TRUE(controller->CanBecomeFirstResponder());
}

INSTANTIATE_TEST_SUITE_P(
    Motions, ShakeControllerTest,
    ::testing::Values(MotionCase{"Shake", platform::UIEventSubtype::MotionShake, true, true},
                      MotionCase{"OtherMotion", platform::UIEventSubtype::None, true, false},
                      MotionCase{"NoLayer", platform::UIEventSubtype::MotionShake, false, false}),
    testsupport::CaseName());

// A shake during a sounding touch toggles through the controller without making the layer Busy,
// and the tone keeps playing.
TEST_F(Mark7LayerTest, ShakeDuringASoundingTouchTogglesAndKeepsSounding) {
    auto controller = std::make_shared<kelvane::ShakeController>(platform::NSCoder{});
    controller->mark7Layer = layer;
    layer->TouchBegan(TouchAt({60, 100}), nullptr);
    controller->MotionEnded(platform::UIEventSubtype::MotionShake, nullptr);
    EXPECT_TRUE(layer->Extended());
    EXPECT_FALSE(layer->Busy());
    EXPECT_EQ(SourceState(), AL_PLAYING);
}

TEST_F(Mark7LayerTest, ToggleBeforeThePiecesExistDoesNothing) {
    // The shake controller holds a new layer from launch on, before its first frame builds it.
    Mark7Layer fresh;
    fresh.ToggleExtended();
    EXPECT_FALSE(fresh.Extended());
}

} // namespace
} // namespace apptest
