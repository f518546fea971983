// The delegate's outlets and its launch sequence as the launched toy shows them.
#include "app/AppDelegate.h"
#include "app/Mark7Layer.h"
#include "app/ShakeController.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/TextureCache.h"
#include "engine/support/EAGLView.h"
#include "platform/system/Console.h"
#include "platform/system/Errors.h"
#include "platform/system/StartupProbe.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/app/ToyFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace apptest {
namespace {

TEST(AppDelegateOutletTest, GetterReadsTheConnectionAndRejectsAnotherType) {
    auto delegate = std::make_shared<kelvane::AppDelegate>();
    // A new delegate starts in Mark7 mode.
    EXPECT_EQ(delegate->CurrentMode(), kelvane::AppDelegate::Mark7Mode);
    EXPECT_EQ(delegate->BtnSupport(), nullptr) << "unconnected reads as null";

    // SetOutlet stores the object without checking its type; the cast error comes only when the
    // getter reads it.
    delegate->SetOutlet("window", std::make_shared<platform::UIButton>());
    EXPECT_THROW(delegate->Window(), platform::InvalidCastException);
    delegate->SetOutlet("viewController", std::make_shared<platform::UIViewController>());
    // A plain UIViewController is rejected, so this getter expects a more specific type.
    EXPECT_THROW(delegate->ViewController(), platform::InvalidCastException);

    // A derived type is accepted; the getter reads afresh at every call.
    auto controller = std::make_shared<kelvane::ShakeController>(platform::NSCoder{});
    delegate->SetOutlet("descView", controller);
    EXPECT_EQ(delegate->DescView(), controller);
    // Null set afterwards reads back as null, so the getter keeps no copy of the earlier object.
    delegate->SetOutlet("descView", nullptr);
    EXPECT_EQ(delegate->DescView(), nullptr);

    // The setter connects under the outlet's name.
    auto window = std::make_shared<platform::UIWindow>();
    // SetWindow goes through the same outlet store that OutletObject and Window read.
    delegate->SetWindow(window);
    EXPECT_EQ(delegate->OutletObject("window"), window);
    EXPECT_EQ(delegate->Window(), window);
}

// The help text is chosen by comparing texts, so the keys must differ as texts.
TEST(AppDelegateOutletTest, ModeKeysAreDistinctTexts) {
    // Copied into std::string so the comparisons below compare texts rather than addresses.
    const std::string mark7 = kelvane::AppDelegate::Mark7Mode;
    const std::string markQ = kelvane::AppDelegate::MarkQMode;
    const std::string mark6 = kelvane::AppDelegate::Mark6Mode;
    EXPECT_NE(mark7, markQ);
    EXPECT_NE(mark7, mark6);
    EXPECT_NE(markQ, mark6);
}

using AppLaunchTest = ToyTest;

TEST_F(AppLaunchTest, ConfiguresTheShellAndRecordsTheMark7Scene) {
    RunToy([&] {
        auto& application = app.Application();
        auto& delegate = Delegate();
        // These read the state the launch left, before any frame has been advanced.
        EXPECT_TRUE(application.ApplicationSupportsShakeToEdit());
        EXPECT_TRUE(application.IsStatusBarHidden());
        EXPECT_EQ(Limelight::TextureCache::Shared().BasePath(), std::optional<std::string>("Images"));
        const auto window = delegate.Window();
        EXPECT_EQ(window->BackgroundColor(), platform::UIColor::BlackColor());
        EXPECT_TRUE(window->IsUserInteractionEnabled());
        EXPECT_FALSE(window->IsMultipleTouchEnabled());
        EXPECT_TRUE(window->IsKeyWindow());
        // 1.0 / 60 is the interval for 60 frames per second; EXPECT_DOUBLE_EQ allows for rounding
        // in how it was computed.
        EXPECT_DOUBLE_EQ(Limelight::Director::Shared().AnimationInterval(), 1.0 / 60);

        // The buttons were 32 x 32 in the interface file; the origin stays.
        for (const auto& button : {delegate.BtnInfoDirector(), delegate.BtnDesc()}) {
            // 64 x 64 is twice the interface file's 32 x 32, with the bounds origin still at 0, 0.
            EXPECT_EQ(button->Bounds().size, (platform::CGSize{64, 64}));
            EXPECT_EQ(button->Bounds().origin, (platform::CGPoint{0, 0}));
        }
        // The layer the shake controller holds is the one in the recorded scene.
        ASSERT_TRUE(Layer());
        EXPECT_FALSE(Layer()->IsRunning()) << "enters in the first frame";
        // One frame of 1/60 s lets the director enter the scene, after which the layer runs as its
        // child.
        app.Advance(1.0 / 60);
        EXPECT_EQ(Limelight::Director::Shared().RunningScene(), delegate.SceneMark7());
        EXPECT_TRUE(Layer()->IsRunning());
        EXPECT_EQ(Layer()->Parent(), delegate.SceneMark7());
        // Only the Mark7 scene exists after launch; the other two are still null.
        EXPECT_EQ(delegate.SceneMark6(), nullptr);
        EXPECT_EQ(delegate.SceneMarkQ(), nullptr);
        // Superview returns a raw pointer, hence the comparison with get().
        EXPECT_EQ(delegate.DirectorView()->View()->Superview(), delegate.ViewController()->View().get());
    });
}

TEST_F(AppLaunchTest, RevealPutsTheOverlayButtonsAboveTheDrawingViewAndHidesTheNoSoundButton) {
    RunToy([&] {
        // After 0.1 s of frames the director view holds exactly four subviews, the drawing view
        // first and the hidden no-sound button last.
        app.Advance(0.1);
        auto& delegate = Delegate();
        const auto& subviews = delegate.DirectorView()->View()->Subviews();
        ASSERT_EQ(subviews.size(), 4u);
        EXPECT_EQ(subviews[0], Limelight::Director::Shared().OpenGLView());
        EXPECT_EQ(subviews[1], delegate.BtnInfoDirector());
        EXPECT_EQ(subviews[2], delegate.BtnDesc());
        EXPECT_EQ(subviews[3], delegate.BtnNoSound());
        EXPECT_TRUE(delegate.BtnNoSound()->IsHidden());
        // The root controller's view appeared in the window: it answers the shake.
        EXPECT_TRUE(delegate.ViewController()->IsFirstResponder());
    });
}

// What the fixture can see of the running toy, each item as text so that a difference reads plainly.
std::map<std::string, std::string> Observe(kelvane::AppDelegate& delegate,
                                           platform::UIApplication& application) {
    std::map<std::string, std::string> seen;
    // Objects appear by address, so an item changes whenever a different object takes its place.
    const auto text = [](const auto* object) {
        std::ostringstream out;
        out << static_cast<const void*>(object);
        return out.str();
    };
    const auto& director = Limelight::Director::Shared();
    seen["director.runningScene"] = text(director.RunningScene().get());
    // std::to_string of a bool gives "1" or "0".
    seen["director.paused"] = std::to_string(director.IsPaused());
    // std::to_string of a double keeps six decimals, e.g. 1/60 reads "0.016667".
    seen["director.interval"] = std::to_string(director.AnimationInterval());
    seen["scenes"] = text(delegate.SceneMark7().get()) + " " + text(delegate.SceneMark6().get()) + " " +
                     text(delegate.SceneMarkQ().get());
    seen["mode"] = delegate.CurrentMode();
    seen["ready"] = std::to_string(kelvane::AppDelegate::ready.load());
    // A cache with no base path reads as "(none)".
    seen["textureRoot"] = Limelight::TextureCache::Shared().BasePath().value_or("(none)");
    seen["statusBarHidden"] = std::to_string(application.IsStatusBarHidden());
    seen["firstResponder"] = std::to_string(delegate.ViewController()->IsFirstResponder());
    // A change here would mean that an activation loaded the description view.
    seen["descViewLoaded"] = std::to_string(delegate.DescView()->IsViewLoaded());
    seen["loadingSuperview"] = text(delegate.ImgLoading()->Superview());
    // Each subview becomes its address plus " hidden " or " shown ", in order, so adding,
    // removing, reordering or hiding a subview all change the text.
    const auto views = [&](const platform::UIView& view) {
        std::string list;
        for (const auto& subview : view.Subviews()) {
            list += text(subview.get()) + (subview->IsHidden() ? " hidden " : " shown ");
        }
        return list;
    };
    seen["window"] = views(*delegate.Window());
    seen["directorView"] = views(*delegate.DirectorView()->View());
    for (const auto& [name, button] : {std::pair{"btnSupport", delegate.BtnSupport()},
                                       {"btnMark6", delegate.BtnMark6()},
                                       {"btnMark7", delegate.BtnMark7()},
                                       {"btnMarkQ", delegate.BtnMarkQ()},
                                       {"btnBrindlex", delegate.BtnBrindlex()}}) {
        // These buttons are compared only by their visibility.
        seen[name] = button->IsHidden() ? "hidden" : "shown";
    }
    return seen;
}

// The process's threads, platform threads and those of the libraries alike.
std::size_t ThreadCount() {
    // Linux keeps one entry per thread under /proc/self/task, so the entry count is the thread
    // count.
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return std::size_t(std::distance(begin(tasks), end(tasks)));
}

TEST_F(AppLaunchTest, BecomingActiveChangesNothing) {
    std::vector<std::string> console;
    platform::Console::Capture capture([&](const std::string& line) { console.push_back(line); });
    RunToy([&] {
        // The run goes one 1/60 s frame past 0.1 s, and the reveal is checked before the baseline
        // is taken.
        app.Advance(0.1 + 1.0 / 60);
        ASSERT_TRUE(Revealed());
        auto& delegate = Delegate();
        app.Settle();
        EXPECT_FALSE(Limelight::Director::Shared().IsPaused())
            << "running after launch, whose last message was the first active one";
        // The state, thread count and console length are the baseline each round is compared with.
        const auto before = Observe(delegate, app.Application());
        const std::size_t threads = ThreadCount();
        const std::size_t lines = console.size();

        // Each return to the foreground, one at a time, so that a toggle shows.
        for (int time = 1; time <= 2; ++time) {
            SCOPED_TRACE(time);
            // Two separate rounds: a state that one call flips and the next flips back still fails
            // at the first comparison.
            delegate.OnActivated(app.Application());
            EXPECT_EQ(Observe(delegate, app.Application()), before);
            // Less-or-equal allows a library thread that ends meanwhile, but no new one.
            EXPECT_LE(ThreadCount(), threads) << "a thread was started";
            // Nothing left for later either: work handed to the main thread or a thread's next step.
            app.Advance(0.5);
            EXPECT_EQ(Observe(delegate, app.Application()), before);
        }
        // Neither activation wrote a console line.
        EXPECT_EQ(console.size(), lines);
    });
}

// Asked by the environment, the toy prints the start-up probe's line once, when the revealed interface
// has been composed and presented, and not before.
TEST_F(AppLaunchTest, RevealIsReportedOnStandardOutputWhenAsked) {
    // Set before RunToy so the probe sees it from the launch on; the last argument 1 overwrites
    // any value already set.
    setenv(platform::StartupProbe::Variable, "1", 1);
    std::string beforeReveal, afterReveal;
    RunToy([&] {
        ::testing::internal::CaptureStdout();
        // At 0.05 s the reveal has not happened, so this first capture must hold no probe line.
        app.Advance(0.05);
        beforeReveal = ::testing::internal::GetCapturedStdout();
        ::testing::internal::CaptureStdout();
        app.Advance(0.1);
        EXPECT_TRUE(Revealed());
        // A further second lets the line be printed while standard output is still captured.
        app.Advance(1);
        afterReveal = ::testing::internal::GetCapturedStdout();
    });
    // Unset after the run so that later tests in the process print no probe line.
    unsetenv(platform::StartupProbe::Variable);
    EXPECT_THAT(beforeReveal, ::testing::Not(::testing::HasSubstr("reveal:")));
    EXPECT_THAT(afterReveal,
                ::testing::ContainsRegex("(^|\n)reveal: [0-9]+\\.[0-9] ms after the process started\n"));
    // find and rfind agree only when "reveal:" occurs once, or not at all, which the regex check
    // excludes.
    EXPECT_EQ(afterReveal.find("reveal:"), afterReveal.rfind("reveal:")) << "one line";
}

} // namespace
} // namespace apptest
