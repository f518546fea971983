// The interface shell on the whole toy: the flip to the description page with its black cover and the
// paused director, the variant buttons' fresh scenes, the help and no-sound alerts, the links, and the
// no-sound button that follows the output volume.
#include "app/Mark6Layer.h"
#include "app/Mark7Layer.h"
#include "app/MarkQLayer.h"
#include "app/OpenALSound.h"
#include "app/ShakeController.h"
#include "engine/Director.h"
#include "engine/TickScheduler.h"
#include "engine/support/EAGLView.h"
#include "platform/audiotoolbox/AudioSession.h"
#include "platform/quartz/CAEAGLLayer.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "tests/app/ShellSteps.h"
#include "tests/app/ToyFixture.h"
#include "tests/support/CaseName.h"

#include <cmath>
#include <limits>
#include <string_view>

namespace apptest {
namespace {

using namespace shell;
using kelvane::AppDelegate;

// Adds to the toy fixture a reset of the simulated volume and a check of which controller the
// shell's root view currently holds.
class ShellTest : public ToyTest {
protected:
    void TearDown() override {
        // Some tests mute the simulated output; setting full volume back before the base teardown
        // keeps the next test from starting muted.
        platform::AudioSessionSimulation::SetHardwareOutputVolume(1.0f);
        ToyTest::TearDown();
    }
    bool Shows(const std::shared_ptr<platform::UIViewController>& controller) {
        // True only for a direct child of the root controller's view; Superview gives a plain
        // pointer, hence the comparison with get().
        return controller->View()->Superview() == Delegate().ViewController()->View().get();
    }
};

// Pins the byte length of each fixed text and key of the shell, so an edit to any of them shows
// here with its name and its text.
TEST(ShellTexts, HaveTheirFixedLengths) {
    const struct {
        const char* name;
        std::string_view text;
        std::size_t length;
    } texts[] = {
        {"support link", AppDelegate::SupportLink, 35}, {"maker link", AppDelegate::MakerLink, 24},
        {"plain image", AppDelegate::PlainImage, 10},   {"general help", AppDelegate::GeneralHelp, 60},
        {"Mark7 help", AppDelegate::Mark7Help, 84},     {"MarkQ help", AppDelegate::MarkQHelp, 83},
        {"Mark6 help", AppDelegate::Mark6Help, 41},     {"alert title", AppDelegate::AlertTitle, 11},
        {"alert button", AppDelegate::AlertButton, 2},  {"no-sound text", AppDelegate::NoSoundText, 82},
        {"Mark7 key", AppDelegate::Mark7Mode, 4},       {"MarkQ key", AppDelegate::MarkQMode, 9},
        {"Mark6 key", AppDelegate::Mark6Mode, 5},
    };
    for (const auto& t : texts) {
        EXPECT_EQ(t.text.size(), t.length) << t.name << ": \"" << t.text << "\"";
    }
    // The delegate and the MarkQ layer each name the plain image; the two must stay the same
    // string.
    EXPECT_EQ(std::string_view(kelvane::MarkQLayer::PlainImage), AppDelegate::PlainImage);
}

TEST_F(ShellTest, InfoButtonFlipsToThePageCoversTheSceneInBlackAndPausesTheDirector) {
    RunToy([&] {
        RunUntilRevealed(app);
        auto& delegate = Delegate();
        auto scene = Limelight::Director::Shared().RunningScene();
        // Before the flip the director runs at full pace, 60 frames in a second give or take one.
        EXPECT_NEAR(FramesOver(1), 60, 1);
        // Only the flip this touch starts may be in the list checked below.
        platform::UIView::ClearCommittedAnimations();

        // The flip begins on the touch down; every check up to the lift runs before the finger
        // leaves the button.
        app.TouchDown(InfoButton);
        const auto flips = platform::UIView::CommittedAnimations();
        ASSERT_EQ(flips.size(), 1u);
        EXPECT_EQ(flips[0].transition, platform::UIViewAnimationTransition::FlipFromRight);
        EXPECT_EQ(flips[0].duration, 0.75);
        EXPECT_EQ(flips[0].view.lock(), delegate.ViewController()->View());
        EXPECT_TRUE(flips[0].cache);
        EXPECT_TRUE(Shows(delegate.DescView()));
        // The director's view leaves the hierarchy while the page is shown.
        EXPECT_EQ(delegate.DirectorView()->View()->Superview(), nullptr);
        EXPECT_TRUE(Limelight::Director::Shared().IsPaused());
        app.TouchUp();

        // Half way into the first quarter turn the old picture has narrowed, the sides show the window.
        app.Advance(0.75 / 4);
        WriteScreen("shell-mid-flip.png");
        // 0.75 / 4 is 0.1875 s, half of the first quarter turn.
        EXPECT_EQ(ScreenAt(22, 22), (Rgb{0, 0, 0})) << "the info button has left the edge";
        EXPECT_NE(ScreenAt(160, 180), (Rgb{0, 0, 0})) << "the gadget, narrowed";
        // The remaining three quarters, 0.5625 s, finish the 0.75 s flip.
        app.Advance(0.75 * 3 / 4);
        WriteScreen("shell-description.png");
        EXPECT_NE(ScreenAt(20, 240), (Rgb{0, 0, 0})) << "the page reaches the edge";

        // The cover: the plain square stretched over the screen, black, at z 50, in the running scene.
        const auto& children = ChildrenOf(*scene);
        // The cover is the scene's last child; a failed cast means something else was added after
        // it.
        auto cover = std::dynamic_pointer_cast<Limelight::Sprite>(children.back());
        ASSERT_TRUE(cover);
        EXPECT_EQ(cover->ZOrder(), 50);
        EXPECT_EQ(cover->Position(), (platform::CGPoint{160, 240}));
        // Content size times scale gives the drawn size, 320 by 480, and with the centre at (160,
        // 240) it covers the whole screen.
        EXPECT_EQ(cover->ContentSize().width * cover->ScaleX(), 320);
        EXPECT_EQ(cover->ContentSize().height * cover->ScaleY(), 480);
        // A zero sum of red, green and blue with alpha 255 is opaque black.
        EXPECT_EQ(cover->Color().r + cover->Color().g + cover->Color().b, 0);
        EXPECT_EQ(cover->Color().a, 255);
        int lit = 0;
        // The engine's own picture, read from its GL layer rather than from the composed screen,
        // where the page lies on top.
        std::static_pointer_cast<platform::CAEAGLLayer>(Limelight::Director::Shared().OpenGLView()->Layer())
            ->ReadContents([&](const platform::CAEAGLLayer::Contents& contents) {
                for (std::uint32_t argb : contents.pixels) {
                    // The mask drops the alpha byte, so a pixel counts as lit only for some
                    // colour.
                    lit += (argb & 0xFFFFFFu) != 0;
                }
            });
        EXPECT_EQ(lit, 0) << "the engine's picture is all black under the cover";

        // Paused, the director still draws, at 4 frames a second.
        EXPECT_NEAR(FramesOver(1), 4, 1) << "one frame every 0.25 s";
    });
}

struct VariantCase {
    const char* name;
    platform::CGPoint button;
    const char* mode;
};

// Makes gtest print a case by its name instead of its bytes.
void PrintTo(const VariantCase& c, std::ostream* os) {
    *os << c.name;
}

class VariantButtonTest : public ShellTest, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(VariantButtonTest, BuildsAFreshVariantReplacesTheSceneAndFlipsBackResumed) {
    const VariantCase& c = GetParam();
    RunToy([&] {
        RunUntilRevealed(app);
        auto& delegate = Delegate();
        const auto oldScene = Limelight::Director::Shared().RunningScene();
        // The layer running since launch, kept to check below that the switch stops it and
        // disposes of its sound.
        const auto oldLayer = delegate.ViewController()->mark7Layer;
        app.Tap(InfoButton);
        app.Advance(FlipTime);
        // Cleared after the forward flip so that only the flip back is counted.
        platform::UIView::ClearCommittedAnimations();

        app.Tap(c.button);
        // The tap resumes the director and records the mode at once, before any frame.
        EXPECT_FALSE(Limelight::Director::Shared().IsPaused());
        EXPECT_EQ(delegate.CurrentMode(), c.mode);
        const auto flips = platform::UIView::CommittedAnimations();
        ASSERT_EQ(flips.size(), 1u);
        EXPECT_EQ(flips[0].transition, platform::UIViewAnimationTransition::FlipFromLeft);
        EXPECT_EQ(flips[0].duration, 0.75);
        EXPECT_EQ(flips[0].view.lock(), delegate.ViewController()->View());
        EXPECT_TRUE(Shows(delegate.DirectorView()));
        EXPECT_EQ(delegate.DescView()->View()->Superview(), nullptr);

        std::shared_ptr<Limelight::Scene> scene;
        std::shared_ptr<kelvane::VariantLayer> layer;
        // The case holds a C string; comparing through string_view compares the text, not the
        // pointer.
        if (c.mode == std::string_view(AppDelegate::Mark6Mode)) {
            scene = delegate.SceneMark6();
            layer = LayerOf<kelvane::Mark6Layer>(scene);
        } else if (c.mode == std::string_view(AppDelegate::MarkQMode)) {
            scene = delegate.SceneMarkQ();
            layer = LayerOf<kelvane::MarkQLayer>(scene);
        } else {
            scene = delegate.SceneMark7();
            layer = LayerOf<kelvane::Mark7Layer>(scene);
            // For Mark7 the shake controller's layer is replaced by the new one, so shakes reach
            // the gadget shown.
            EXPECT_EQ(layer, delegate.ViewController()->mark7Layer)
                << "the shake controller holds the new one";
        }
        ASSERT_TRUE(layer);
        // Choosing the variant already shown still builds a new scene.
        EXPECT_NE(scene, oldScene) << "a fresh scene, also for the variant shown";
        EXPECT_FALSE(layer->IsRunning()) << "the switch comes with the next frame";

        // One frame later the new scene runs and the old layer has stopped.
        app.Advance(Frame);
        EXPECT_EQ(Limelight::Director::Shared().RunningScene(), scene);
        EXPECT_TRUE(layer->IsRunning());
        EXPECT_FALSE(oldLayer->IsRunning());
        // A source of 0 is what this test takes as a disposed sound.
        EXPECT_EQ(oldLayer->Sound()->Source(), 0u) << "the old layer's sound is disposed";
        EXPECT_NEAR(FramesOver(1), 60, 1) << "the director runs at its own pace again";
        WriteScreen(std::string("shell-after-") + c.name + ".png");
    });
}

// Each variant's button with the mode key it must set.
INSTANTIATE_TEST_SUITE_P(Cases, VariantButtonTest,
                         ::testing::Values(VariantCase{"Mark6", Mark6Button, AppDelegate::Mark6Mode},
                                           VariantCase{"Mark7", Mark7Button, AppDelegate::Mark7Mode},
                                           VariantCase{"MarkQ", MarkQButton, AppDelegate::MarkQMode}),
                         testsupport::CaseName());

struct HelpCase {
    const char* name;
    platform::CGPoint button; // the variant chosen first; (0, 0) keeps the one from launch
    const char* text;
};

void PrintTo(const HelpCase& c, std::ostream* os) {
    *os << c.name;
}

class HelpTest : public ShellTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(HelpTest, HelpButtonShowsTheGeneralTextFollowedByTheVariantsText) {
    const HelpCase& c = GetParam();
    RunToy([&] {
        RunUntilRevealed(app);
        // Only x is checked: every variant button has a non-zero x, and (0, 0) keeps the launch
        // variant, Mark7.
        if (c.button.x != 0) {
            ChooseVariant(app, c.button);
        }
        // The alert shows on the touch down; the lift and a frame follow only for the screenshot.
        app.TouchDown(HelpButton);
        const auto& alert = app.Application().VisibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->Title(), AppDelegate::AlertTitle);
        // The variant's text follows the general help directly, with nothing between.
        EXPECT_EQ(alert->Message(), std::string(AppDelegate::GeneralHelp) + c.text);
        EXPECT_EQ(alert->CancelButtonTitle(), "OK");
        app.TouchUp();
        app.Advance(Frame);
        WriteScreen(std::string("shell-help-") + c.name + ".png");

        // The centre of the cancel button, from its own frame, converted to screen points for the
        // tap.
        const platform::CGRect box = alert->CancelButton()->Frame();
        app.Tap(alert->CancelButton()->ConvertPointToScreen({box.size.width / 2, box.size.height / 2}));
        EXPECT_FALSE(app.Application().VisibleAlert()) << "dismissed, nothing more";
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, HelpTest,
                         ::testing::Values(HelpCase{"Mark7AtLaunch", {0, 0}, AppDelegate::Mark7Help},
                                           HelpCase{"Mark6", Mark6Button, AppDelegate::Mark6Help},
                                           HelpCase{"MarkQ", MarkQButton, AppDelegate::MarkQHelp}),
                         testsupport::CaseName());

// Both taps go to the page one after the other; the links must be opened in that order.
TEST_F(ShellTest, LinkButtonsOpenTheirLinks) {
    RunToy([&] {
        RunUntilRevealed(app);
        app.Tap(InfoButton);
        app.Advance(FlipTime);
        app.Tap(SupportButton);
        app.Tap(MakerButton);
        EXPECT_EQ(app.Application().OpenedURLs(),
                  (std::vector<std::string>{AppDelegate::SupportLink, AppDelegate::MakerLink}));
        EXPECT_TRUE(Shows(Delegate().DescView())) << "the page stays";
    });
}

TEST_F(ShellTest, NoSoundButtonFollowsTheVolumeOnceASecondAndItsTapExplains) {
    RunToy([&] {
        RunUntilRevealed(app);
        const auto button = Delegate().BtnNoSound();
        EXPECT_TRUE(button->IsHidden());

        // The steps pin the edges: a negative volume counts as silent and a NaN does not, and each
        // change must show within one poll a second.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const struct {
            float volume;
            bool shown;
        } steps[] = {{0, true}, {0.5f, false}, {-0.25f, true}, {nan, false}, {0, true}, {1, false}};
        {
            // The watcher's polls, not the frames between them: the button is a view of the shell's.
            const WithoutFrames timingOnly;
            for (const auto& step : steps) {
                SCOPED_TRACE(step.volume);
                platform::AudioSessionSimulation::SetHardwareOutputVolume(step.volume);
                app.Advance(1.0);
                EXPECT_EQ(!button->IsHidden(), step.shown) << "within a second";
            }

            // Muted once more so that the button is shown to take the tap below; if it is hidden
            // the test stops here.
            platform::AudioSessionSimulation::SetHardwareOutputVolume(0);
            app.Advance(1.0);
            ASSERT_FALSE(button->IsHidden());
        }
        // The scope has ended, so frames run again and the screenshot shows the button.
        WriteScreen("shell-no-sound-button.png");
        app.Tap(NoSoundButton);
        const auto& alert = app.Application().VisibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->Title(), AppDelegate::AlertTitle);
        EXPECT_EQ(alert->Message(), AppDelegate::NoSoundText);
        EXPECT_EQ(alert->CancelButtonTitle(), "OK");
        app.Advance(Frame);
        WriteScreen("shell-no-sound-alert.png");
    });
}

TEST_F(ShellTest, MutedAtLaunchTheButtonShowsWithinASecondOfTheReveal) {
    // Muted before launch, so the watcher's first reading already finds silence.
    platform::AudioSessionSimulation::SetHardwareOutputVolume(0);
    RunToy([&] {
        // The reveal and the watcher's first reading come at the same moment in either order: the reveal
        // may hide a button the watcher has just shown; the reading a second later shows it again.
        RunUntilRevealed(app);
        EXPECT_TRUE(Revealed());
        const WithoutFrames timingOnly;
        // One second with no frames reaches the next reading, which shows the button even if the
        // reveal hid it.
        app.Advance(1.0);
        EXPECT_FALSE(Delegate().BtnNoSound()->IsHidden());
    });
}

} // namespace
} // namespace apptest
