// The whole toy end to end on the headless host: start-up and reveal, the tone and the glow under the
// finger, the tip's toggle by tap and by shake, and the toy without its sound file.
#include "tests/app/ToyFixture.h"

#include "app/OpenALSound.h"
#include "app/ShakeController.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/support/EAGLView.h"
#include "platform/quartz/CAEAGLLayer.h"
#include "platform/system/Console.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIWindow.h"

#include <AL/al.h>
#include <gmock/gmock.h>

#include <algorithm>

namespace apptest {
namespace {

// One frame at 60 frames a second; the other waits are built from it so that each wait ends just
// after the frame that shows the change.
constexpr double Frame = 1.0 / 60;
// The tip's actions take 0.15 s from their first step, which comes with the frame after the toggle.
constexpr double Toggle = 0.15 + Frame;
// The same for the overlay's 0.2 s fades.
constexpr double Fade = 0.2 + Frame;

// Advance(0) runs the launch without letting time pass, so the loading picture is all there is to
// see. The first frame brings the Mark7 scene in, and the reveal comes only when the manual clock
// reaches 0.1 s in all: 0 + Frame + (0.099 - Frame) = 0.099 s still shows the loading picture, and
// 0.001 s more reveals the interface.
TEST_F(ToyTest, LoadingImageShowsUntilTheStartUpThreadsNextTestAfterTheGadgetEntered) {
    RunToy([&] {
        app.Advance(0);
        EXPECT_FALSE(Revealed());
        EXPECT_FALSE(kelvane::AppDelegate::ready.load());
        WriteScreen("toy-loading.png");
        // The whole screen is the loading picture (opaque, so its bytes are its colours).
        const auto picture = platform::UIImage::ImageNamed("loading.png");
        ASSERT_TRUE(picture);
        const platform::CGImageRef& image = picture->CGImage();
        // The picture must cover the whole 320 by 480 screen, so every screen pixel below has a
        // pixel of the picture to be compared with.
        ASSERT_EQ(image->Width() * image->Height(), 320u * 480u);
        // With NoneSkipLast each pixel takes four bytes and the last is unused, which is why the
        // loop steps x by 4 and reads only p[0] to p[2] as red, green and blue.
        ASSERT_EQ(image->AlphaInfo(), platform::kCGImageAlphaNoneSkipLast);
        int worst = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 320; ++x) {
                // Rows are found through BytesPerRow rather than 320 * 4, so padding at the end of
                // a row cannot shift the pixels.
                const std::uint8_t* p = image->Data().data() + std::size_t(y) * image->BytesPerRow() + x * 4;
                // One-pixel patches make MaxDifference the largest channel difference at this
                // pixel; worst keeps the largest over the whole screen.
                worst = std::max(worst, MaxDifference({ScreenAt(x, y)}, {Rgb{p[0], p[1], p[2]}}));
            }
        }
        // A small tolerance of 8 per channel rather than exact equality between the screen and the
        // picture's bytes.
        EXPECT_LE(worst, 8);
        // The centre pixel is kept so the test can show that nothing reaches the screen between
        // the first frame and the reveal.
        const Rgb loading = ScreenAt(160, 240);

        app.Advance(Frame); // the first frame: the Mark7 scene enters
        EXPECT_TRUE(kelvane::AppDelegate::ready.load());
        EXPECT_TRUE(Layer()->IsRunning());
        EXPECT_FALSE(Revealed());
        // This wait stops 1 ms short of the reveal, with 0.099 s passed on the clock.
        app.Advance(0.099 - Frame);
        EXPECT_FALSE(Revealed());
        EXPECT_EQ(ScreenAt(160, 240), loading);

        app.Advance(0.001);
        EXPECT_TRUE(Revealed());
        // One more frame, so the revealed screen has been drawn before it is read.
        app.Advance(Frame);
        WriteScreen("toy-closed.png");
        // The gadget stands out against the black background; the corners stay black.
        EXPECT_NE(ScreenAt(160, 300), (Rgb{0, 0, 0}));
        EXPECT_NE(ScreenAt(160, 180), (Rgb{0, 0, 0}));
        EXPECT_EQ(ScreenAt(60, 400), (Rgb{0, 0, 0}));
    });
}

// Runs the launched toy until its interface is revealed.
void RunUntilRevealed(testsupport::HeadlessApp& app) {
    // One wait past the 0.1 s at which the reveal comes, plus a frame so that the revealed screen
    // has been drawn.
    app.Advance(0.1 + Frame);
}

// Reads the pitch straight from the OpenAL source of the sound, not from the toy's own state.
float SourcePitch(const kelvane::OpenALSound& sound) {
    float pitch = 0;
    alGetSourcef(sound.Source(), AL_PITCH, &pitch);
    return pitch;
}

// The tip of the closed gadget, where the emitter stands: GL (160, 346).
const platform::CGPoint TipOnScreen = ScreenPoint({160, 346});

// The tone and the glow both start at touch down; lifting stops the tone at once, while the glow
// and the overlay fade out over about a second.
TEST_F(ToyTest, FingerPlaysTheToneAndLightsTheGlowUntilItLifts) {
    RunToy([&] {
        RunUntilRevealed(app);
        auto layer = Layer();
        ASSERT_TRUE(layer->Sound());
        const auto& sound = *layer->Sound();
        // The 61 by 61 pixels around the tip before any touch, the picture the screen must return
        // to.
        const auto atRest = Patch(TipOnScreen, 30);
        const int restingGreen = GreenPixelsAround(TipOnScreen, 30);

        // GL y 100 lies far below the top quarter of the 480-high screen, so the pitch stays at 1.
        app.TouchDown(ScreenPoint({60, 100}));
        EXPECT_EQ(SourceState(sound), AL_PLAYING);
        EXPECT_FLOAT_EQ(SourcePitch(sound), 1.0f);
        app.Advance(0.3);
        WriteScreen("toy-closed-finger.png");
        EXPECT_GT(GreenPixelsAround(TipOnScreen, 30), restingGreen + 100);

        // GL y 420 is halfway through the top quarter (360 to 480), which gives 1.25, as in the
        // pitch rule's Midway case.
        app.TouchMove(ScreenPoint({60, 420}));
        EXPECT_FLOAT_EQ(SourcePitch(sound), 1.25f);
        EXPECT_EQ(SourceState(sound), AL_PLAYING);

        app.TouchUp();
        EXPECT_EQ(SourceState(sound), AL_STOPPED);
        app.Advance(0.2);
        // 0.2 s after the lift some glow is still there.
        EXPECT_GT(GreenPixelsAround(TipOnScreen, 30), restingGreen) << "fades, not cut";
        // 1.1 s after the lift the patch must be within 2 per channel of its resting picture.
        app.Advance(0.9);
        EXPECT_LE(MaxDifference(Patch(TipOnScreen, 30), atRest), 2) << "the glow and the overlay are gone";
    });
}

// The grip button opens the tip without sound: the emitter's start alpha is 0 and the source is
// not playing. The emitter jumps to the raised tip at once, while the pieces only stand in their
// open places once the 0.15 s actions have run.
TEST_F(ToyTest, TapOnTheGripButtonOpensTheTipSilentlyAndASecondTapClosesIt) {
    RunToy([&] {
        RunUntilRevealed(app);
        auto layer = Layer();
        const auto closed = Patch(TipOnScreen, 40);

        app.Tap(ScreenPoint({159, 176}));
        EXPECT_NE(SourceState(*layer->Sound()), AL_PLAYING);
        EXPECT_EQ(layer->Emitter()->StartColor().a, 0);
        EXPECT_EQ(layer->Emitter()->Position(), (platform::CGPoint{160, 396})) << "at once";
        // Toggle is the 0.15 s of the tip's actions plus the frame in which they take their first
        // step.
        app.Advance(Toggle);
        // Where each piece of the open gadget stands.
        const struct {
            const char* name;
            std::shared_ptr<Limelight::Sprite> piece;
            platform::CGPoint position;
        } open[] = {
            {"BasePiece", layer->BasePiece(), {160, 230}}, {"GlowOverlay", layer->GlowOverlay(), {160, 230}},
            {"BackPlate", layer->BackPlate(), {160, 230}}, {"FrontPlate", layer->FrontPlate(), {160, 230}},
            {"LeftArm", layer->LeftArm(), {143, 348}},     {"RightArm", layer->RightArm(), {177, 348}},
            {"TipPiece", layer->TipPiece(), {160, 361}},   {"CentrePiece", layer->CentrePiece(), {160, 180}},
        };
        // Positions are compared exactly, so the actions must end on their targets without any
        // rounding drift.
        for (const auto& p : open) {
            EXPECT_EQ(p.piece->Position(), p.position) << p.name;
        }
        EXPECT_FLOAT_EQ(layer->LeftArm()->Rotation(), -40);
        EXPECT_FLOAT_EQ(layer->RightArm()->Rotation(), 40);
        EXPECT_FLOAT_EQ(layer->TipPiece()->ScaleY(), 0.7f);
        // One more frame draws the final positions before the screen is written and read.
        app.Advance(Frame);
        WriteScreen("toy-open.png");
        // The open tip must change some channel in the 81 by 81 patch around the closed tip by
        // more than 40.
        EXPECT_GT(MaxDifference(Patch(TipOnScreen, 40), closed), 40) << "the open tip is drawn";

        // A finger down on the open gadget lights the glow at the raised tip.
        app.TouchDown(ScreenPoint({60, 100}));
        app.Advance(0.3);
        WriteScreen("toy-open-finger.png");
        // The glow follows the emitter to GL (160, 396), 50 points above the closed tip.
        EXPECT_GT(GreenPixelsAround(ScreenPoint({160, 396}), 30), 100);
        app.TouchUp();
        // Long enough for the glow and the overlay to fade before the second tap, like the 1.1 s
        // after a lift in the finger test.
        app.Advance(1.2);

        app.Tap(ScreenPoint({159, 176}));
        app.Advance(Toggle);
        EXPECT_FALSE(layer->Extended());
        // Closed again: the tip is back at 316 and the emitter at 346, the closed tip.
        EXPECT_EQ(layer->TipPiece()->Position(), (platform::CGPoint{160, 316}));
        EXPECT_EQ(layer->Emitter()->Position(), (platform::CGPoint{160, 346}));
        app.Advance(Frame);
        // The tip area must come back to within 2 per channel of the patch taken before opening.
        EXPECT_LE(MaxDifference(Patch(TipOnScreen, 40), closed), 2);
    });
}

TEST_F(ToyTest, ShakeTogglesTheTipLikeATap) {
    RunToy([&] {
        RunUntilRevealed(app);
        auto layer = Layer();
        // Shake sets Extended at once, before any frame; the pieces reach their places only after
        // Toggle.
        app.Shake();
        EXPECT_TRUE(layer->Extended());
        app.Advance(Toggle);
        EXPECT_EQ(layer->TipPiece()->Position(), (platform::CGPoint{160, 361}));
        app.Shake();
        app.Advance(Toggle);
        EXPECT_FALSE(layer->Extended());
        EXPECT_EQ(layer->TipPiece()->Position(), (platform::CGPoint{160, 316}));
    });
}

// A cancelled touch stops the tone and zeroes the emitter's start alpha at once, like a lift. The
// overlay goes from 100 to 0 within Fade, its 0.2 s plus a frame, and after 0.9 s more the tip
// looks as it did at rest.
TEST_F(ToyTest, CancelledTouchResetsTheGlowAndFadesTheOverlayLikeAnEndedOne) {
    RunToy([&] {
        RunUntilRevealed(app);
        auto layer = Layer();
        const auto atRest = Patch(TipOnScreen, 30);
        app.TouchDown(ScreenPoint({60, 100}));
        app.Advance(0.3);
        EXPECT_EQ(layer->GlowOverlay()->Opacity(), 100);
        app.TouchCancel();
        EXPECT_EQ(SourceState(*layer->Sound()), AL_STOPPED);
        EXPECT_EQ(layer->Emitter()->StartColor().a, 0);
        app.Advance(Fade);
        EXPECT_EQ(layer->GlowOverlay()->Opacity(), 0);
        app.Advance(0.9);
        EXPECT_LE(MaxDifference(Patch(TipOnScreen, 30), atRest), 2);
    });
}

TEST_F(ToyTest, WithoutItsSoundFileTheGlowStillWorksButTheInterfaceIsNeverRevealed) {
    // Must come before RunToy, so that the copy without Tone.caf is what the toy runs from.
    UseBundleWithout({"Tone.caf"});
    std::vector<std::string> console;
    // Installed before the run, so the console line that names the missing file is caught into
    // `console`.
    platform::Console::Capture capture([&](const std::string& line) { console.push_back(line); });
    RunToy([&] {
        // Two seconds is far past the 0.1 s at which a normal start is revealed.
        app.Advance(2);
        auto layer = Layer();
        EXPECT_FALSE(layer->Sound());
        EXPECT_FALSE(kelvane::AppDelegate::ready.load());
        EXPECT_FALSE(Revealed());
        EXPECT_THAT(console, ::testing::Contains(::testing::HasSubstr("Tone.caf")));

        // The drawing view never reaches the screen, so its touches are handed to it directly.
        auto view = Limelight::Director::Shared().OpenGLView();
        // The touch is made on the drawing view itself at time 0, since the host's touch calls
        // cannot reach a view that is not on the screen.
        auto touch = std::make_shared<platform::UITouch>(view, ScreenPoint({60, 100}), 0.0);
        view->TouchesBegan({touch}, nullptr);
        app.Advance(0.3);
        // A touch sets the emitter's start green to 0.8; the particle count and the overlay's
        // opacity of 100 show the glow running.
        EXPECT_FLOAT_EQ(layer->Emitter()->StartColor().g, 0.8f);
        EXPECT_GT(layer->Emitter()->ParticleCount(), 0);
        EXPECT_EQ(layer->GlowOverlay()->Opacity(), 100);
        int lit = 0;
        // The picture is read from the GL layer's contents, because the screen never shows this
        // view.
        std::static_pointer_cast<platform::CAEAGLLayer>(view->Layer())
            ->ReadContents([&](const platform::CAEAGLLayer::Contents& contents) {
                // A 60 by 60 square in the layer's pixels, counted with the same
                // green-over-red-and-blue margin of 40 that GreenPixelsAround uses by default.
                for (int y = 104; y < 164; ++y) {
                    for (int x = 130; x < 190; ++x) {
                        const auto p = contents.Rgba(x, y);
                        // The comparison adds 1 for each lit pixel and 0 for each other pixel.
                        lit += p[1] > p[0] + 40 && p[1] > p[2] + 40;
                    }
                }
            });
        EXPECT_GT(lit, 100) << "the glow in the drawing view's picture";
        // Ending the touch zeroes the emitter's start alpha at once, as a lift does on the
        // revealed toy.
        view->TouchesEnded({touch}, nullptr);
        EXPECT_FLOAT_EQ(layer->Emitter()->StartColor().a, 0.0f);
        // Even after the glow has run, two more seconds do not bring the reveal.
        app.Advance(2);
        EXPECT_FALSE(Revealed());
    });
}

} // namespace
} // namespace apptest
