// The Mark6 gadget on the whole toy: its pieces, the knob's drag within its track with the slide and the
// glow following, the touches that begin off the knob and sound, and its blue glow.
#include "app/Mark6Layer.h"
#include "app/OpenALSound.h"
#include "tests/app/ShellSteps.h"
#include "tests/app/ToyFixture.h"
#include "tests/support/CaseName.h"

#include <AL/al.h>

namespace apptest {
namespace {

using namespace shell;
using Limelight::Base::ColorF;

// Fixture on the whole toy that reaches the Mark6 layer through the scene its delegate holds for
// that variant, so every check sees the layer the shell itself built.
class Mark6Test : public ToyTest {
protected:
    // May return null; RunMark6 asserts on it before any step uses it.
    std::shared_ptr<kelvane::Mark6Layer> Layer() {
        return LayerOf<kelvane::Mark6Layer>(Delegate().SceneMark6());
    }
    // Runs the toy with the Mark6 variant chosen.
    void RunMark6(const std::function<void(kelvane::Mark6Layer&)>& steps) {
        // The steps run only after the reveal and the variant's button. The ASSERT returns from
        // this lambda, so a missing or stopped layer skips the steps instead of handing them a
        // null reference.
        RunToy([&] {
            RunUntilRevealed(app);
            ChooseVariant(app, Mark6Button);
            auto layer = Layer();
            ASSERT_TRUE(layer && layer->IsRunning());
            steps(*layer);
        });
    }
};

// Size on screen, content size times each axis's scale, so the checks hold however the image's
// pixel size and its scale divide it.
platform::CGSize DrawnSize(const Limelight::Sprite& sprite) {
    return {sprite.ContentSize().width * sprite.ScaleX(), sprite.ContentSize().height * sprite.ScaleY()};
}

TEST_F(Mark6Test, EntersWithTheKnobAtTheBottomAndTheGlowAtTheSlidesTip) {
    RunMark6([&](kelvane::Mark6Layer& layer) {
        EXPECT_EQ(layer.Slide()->Position(), (platform::CGPoint{160, 226}));
        EXPECT_EQ(layer.Body()->Position(), (platform::CGPoint{160, 120}));
        EXPECT_EQ(layer.Knob()->Position(), (platform::CGPoint{160, 145}));
        EXPECT_EQ(DrawnSize(*layer.Slide()), (platform::CGSize{51, 158}));
        EXPECT_EQ(DrawnSize(*layer.Body()), (platform::CGSize{51, 241}));
        EXPECT_EQ(DrawnSize(*layer.Knob()), (platform::CGSize{25, 25}));
        EXPECT_EQ(layer.Slide()->ZOrder(), 5);
        EXPECT_EQ(layer.Body()->ZOrder(), 15);
        EXPECT_EQ(layer.Knob()->ZOrder(), 20);
        EXPECT_EQ(layer.Emitter()->ZOrder(), 10);
        EXPECT_EQ(layer.Emitter()->Position(), (platform::CGPoint{160, 300}));
        EXPECT_TRUE(ColorNear(layer.Emitter()->StartColor(), ColorF(0, 0, 1, 0)));
        EXPECT_EQ(kelvane::AppDelegate::Mark6Mode, Delegate().CurrentMode());

        // One frame drawn before the capture, since the positions above are checked before
        // anything is rendered.
        app.Advance(Frame);
        WriteScreen("mark6-rest.png");
        // The knob stands at the bottom of its dark track, the slide's cap just above the body.
        EXPECT_NE(ScreenAt(160, 480 - 145), (Rgb{0, 0, 0}));
        EXPECT_NE(ScreenAt(160, 480 - 300), (Rgb{0, 0, 0}));
        EXPECT_EQ(ScreenAt(160, 480 - 320), (Rgb{0, 0, 0})) << "nothing above the slide's cap";
    });
}

// One touch that begins at a GL point, optionally moves, and is then checked against where the
// knob and slide must stand.
struct DragCase {
    const char* name;
    platform::CGPoint begin;              // GL point where the touch begins
    std::vector<platform::CGPoint> moves; // then moves to these
    // Whether the touch becomes a drag of the knob rather than a sounding touch.
    bool drags;
    // The knob's and slide's GL heights after the last move, which also hold after the touch ends.
    float knobY;
    float slideY;
};

void PrintTo(const DragCase& c, std::ostream* os) {
    *os << c.name;
}

class Mark6DragTest : public Mark6Test, public ::testing::WithParamInterface<DragCase> {};

TEST_P(Mark6DragTest, KnobFollowsTheFingerWithinItsTrackAndPushesTheSlide) {
    const DragCase& c = GetParam();
    RunMark6([&](kelvane::Mark6Layer& layer) {
        app.TouchDown(ScreenPoint(c.begin));
        for (const auto& p : c.moves) {
            app.TouchMove(ScreenPoint(p));
        }
        EXPECT_EQ(layer.Dragging(), c.drags);
        // A drag never sounds, and a touch that does not drag always does.
        EXPECT_EQ(Playing(*layer.Sound()), !c.drags);
        EXPECT_FLOAT_EQ(layer.Knob()->Position().y, c.knobY);
        EXPECT_EQ(layer.Knob()->Position().x, 160) << "the knob only moves vertically";
        EXPECT_FLOAT_EQ(layer.Slide()->Position().y, c.slideY);
        EXPECT_EQ(layer.Slide()->Position().x, 160);
        // The emitter rides 74 above the slide, e.g. slide 226 puts it at 300, the resting place
        // checked above.
        EXPECT_EQ(layer.Emitter()->Position(), (platform::CGPoint{160, c.slideY + 74}));
        if (c.drags) {
            EXPECT_EQ(layer.Emitter()->StartColor().a, 0) << "a drag lights no glow";
        }
        app.TouchUp();
        EXPECT_FALSE(layer.Dragging());
        EXPECT_FALSE(Playing(*layer.Sound()));
        EXPECT_TRUE(ColorNear(layer.Emitter()->StartColor(), ColorF(0, 0, 1, 0)));
        EXPECT_TRUE(ColorNear(layer.Emitter()->StartColorVar(), ColorF(0, 0, 0, 0)));
        EXPECT_FLOAT_EQ(layer.Knob()->Position().y, c.knobY) << "the knob stays where the drag left it";
    });
}

// The knob rests at 145 and its track ends at 205. A touch starts a drag only when it is less than
// 30 from the knob: 170 is 25 away and drags, 175 is 30 away and sounds. "BelowTheTrack" ends with
// the knob at 145 but the slide at 225.8, not 226, so the slide's height depends on the path of
// the moves, not only on the knob's final height.
INSTANTIATE_TEST_SUITE_P(
    Cases, Mark6DragTest,
    ::testing::Values(
        DragCase{"JustInsideTheKnobJumpsToTheFinger", {160, 170}, {}, true, 170, 261.3f},
        DragCase{"OnTheKnobsEdgeSoundsInstead", {160, 175}, {}, false, 145, 226},
        DragCase{"AboveTheTrackStopsAtTheTop", {160, 150}, {{160, 300}}, true, 205, 311},
        DragCase{"ExactlyOnTheTopLimit", {160, 150}, {{160, 205}}, true, 205, 311},
        DragCase{"BelowTheTrackStopsAtTheBottom", {160, 150}, {{160, 200}, {160, 0}}, true, 145, 225.8f},
        DragCase{"MidwayPushesTheSlideOneAndAHalfTimes", {160, 150}, {{160, 175}}, true, 175, 268.4f},
        DragCase{"WanderingSidewaysKeepsDragging", {160, 150}, {{20, 175}}, true, 175, 268.4f},
        DragCase{"BeginningOffTheKnobNeverDrags", {60, 150}, {{160, 150}, {160, 200}}, false, 145, 226}),
    testsupport::CaseName());

// After the drag to the top, the knob stands at 205. A touch at its old place, 145, is 60 away and
// sounds, while 180 is 25 away and drags. Moving to 150 stays inside the track, so the knob
// follows it exactly.
TEST_F(Mark6Test, ANewDragStartsOnlyAtTheKnobsNewPosition) {
    RunMark6([&](kelvane::Mark6Layer& layer) {
        app.TouchDown(ScreenPoint({160, 150}));
        app.TouchMove(ScreenPoint({160, 205}));
        app.TouchUp();

        app.TouchDown(ScreenPoint({160, 145}));
        EXPECT_FALSE(layer.Dragging()) << "the knob's old place sounds";
        EXPECT_TRUE(Playing(*layer.Sound()));
        app.TouchUp();

        app.TouchDown(ScreenPoint({160, 180}));
        EXPECT_TRUE(layer.Dragging()) << "within 30 of the new place";
        app.TouchMove(ScreenPoint({160, 150}));
        EXPECT_FLOAT_EQ(layer.Knob()->Position().y, 150);
        app.TouchUp();
    });
}

struct GlowCase {
    const char* name;
    // Height the sounding touch moves to; pitch is the value the source and the glow must then
    // show.
    float y; // GL height of the finger
    float pitch;
};

void PrintTo(const GlowCase& c, std::ostream* os) {
    *os << c.name;
}

class Mark6GlowTest : public Mark6Test, public ::testing::WithParamInterface<GlowCase> {};

TEST_P(Mark6GlowTest, SoundingTouchGlowsBlueByThePitch) {
    const GlowCase& c = GetParam();
    RunMark6([&](kelvane::Mark6Layer& layer) {
        // x 60 is off the knob, so this touch sounds and never drags.
        app.TouchDown(ScreenPoint({60, 100}));
        app.TouchMove(ScreenPoint({60, c.y}));
        const float f = c.pitch;
        float sourcePitch = 0;
        alGetSourcef(layer.Sound()->Source(), AL_PITCH, &sourcePitch);
        EXPECT_FLOAT_EQ(sourcePitch, f);
        const ColorF start = layer.Emitter()->StartColor();
        const ColorF spread = layer.Emitter()->StartColorVar();
        // Every glow value is derived from the pitch f, e.g. f 1.25 gives a start of (0, 0, 1.05,
        // 1.05), a spread of (0.55, 0.55, 1.25, 0.55) and a life of 0.85.
        EXPECT_TRUE(ColorNear(start, ColorF(0, 0, f - 0.2f, f - 0.2f)));
        EXPECT_TRUE(ColorNear(spread, ColorF(f - 0.7f, f - 0.7f, f, f - 0.7f)));
        EXPECT_FLOAT_EQ(layer.Emitter()->Life(), f - 0.4f);

        // 0.3 s lets the emitter put particles on screen. The check counts pixels in the patch of
        // 25 around the slide's tip whose blue exceeds both red and green by more than 60.
        app.Advance(0.3);
        WriteScreen(std::string("mark6-glow-") + c.name + ".png");
        int blue = 0;
        for (const Rgb& p : Patch(ScreenPoint({160, 300}), 25)) {
            blue += p.b > p.r + 60 && p.b > p.g + 60;
        }
        EXPECT_GT(blue, 100) << "a blue glow at the slide's tip";
    });
}

// Finger heights 100, 420 and 480 give pitches 1.0, 1.25 and 1.5.
INSTANTIATE_TEST_SUITE_P(Cases, Mark6GlowTest,
                         ::testing::Values(GlowCase{"Low", 100, 1.0f}, GlowCase{"HighUp", 420, 1.25f},
                                           GlowCase{"Top", 480, 1.5f}),
                         testsupport::CaseName());

TEST_F(Mark6Test, CancelledTouchStopsTheToneButLeavesTheGlowShining) {
    RunMark6([&](kelvane::Mark6Layer& layer) {
        app.TouchDown(ScreenPoint({60, 100}));
        app.TouchCancel();
        EXPECT_FALSE(Playing(*layer.Sound()));
        // The glow keeps the sounding touch's colour: pitch 1.0 at height 100 gives 1.0 - 0.2 =
        // 0.8 for blue and alpha.
        EXPECT_FLOAT_EQ(layer.Emitter()->StartColor().b, 0.8f);
        EXPECT_FLOAT_EQ(layer.Emitter()->StartColor().a, 0.8f);

        app.TouchDown(ScreenPoint({160, 150}));
        app.TouchCancel();
        EXPECT_FALSE(layer.Dragging());
        // This begins at the same spot as the cancelled drag's knob, yet no drag resumes; the
        // touch sounds instead.
        app.TouchDown(ScreenPoint({60, 100}));
        EXPECT_FALSE(layer.Dragging()) << "a cancelled drag is over";
        app.TouchUp();
    });
}

} // namespace
} // namespace apptest
