// A whole application on the headless host: UIApplicationMain with a delegate class and an interface
// file, a frame timer, a worker thread that reveals a view through the main thread, touches, a shake.
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/system/Errors.h"
#include "platform/system/Thread.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIViewController.h"
#include "tests/support/HeadlessApp.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace {

using namespace platform;

// Becoming first responder when its view appears is what lets the shake reach MotionEnded; only
// MotionShake adds to shakes.
class RevealController : public UIViewController {
public:
    using UIViewController::UIViewController;
    bool CanBecomeFirstResponder() const override { return true; }
    void ViewDidAppear(bool) override { BecomeFirstResponder(); }
    void MotionEnded(UIEventSubtype motion, UIEvent*) override {
        shakes += motion == UIEventSubtype::MotionShake;
    }
    int shakes = 0;
};

// Launching hides the status bar, shows the window, counts button taps and starts a repeating 60
// Hz frame timer and a thread that, once frames reaches 10, adds the controller's view to the
// window through the main thread. frames and revealedAt are atomic because that thread reads or
// writes them; taps and activated change only on the main thread.
class SampleDelegate : public UIApplicationDelegate {
public:
    void FinishedLaunching(UIApplication& application) override {
        application.SetStatusBarHidden(true, false);
        Outlet<UIWindow>("window")->MakeKeyAndVisible();
        Outlet<UIButton>("button")->TouchUpInside().Subscribe([this](UIControl&) { ++taps; });
        timer = NSTimer::TimerWithTimeInterval(
            1.0 / 60, [this](NSTimer&) { ++frames; }, true);
        NSRunLoop::MainRunLoop()->AddTimer(timer, NSDefaultRunLoopMode);
        Thread reveal([this] {
            // Sleeps in 0.1 s steps and stops when Sleep returns false or at least 10 frames have
            // passed.
            while (Thread::Sleep(0.1) && frames < 10) {
            }
            PerformOnMainThread(
                [this] {
                    Outlet<UIWindow>("window")->AddSubview(Outlet<UIViewController>("controller")->View());
                },
                true);
            // revealedAt is written only after PerformOnMainThread returns, so it stays −1 until
            // the view has been added.
            revealedAt = frames.load();
        });
        reveal.Start();
    }
    void OnActivated(UIApplication&) override { activated = true; }

    std::shared_ptr<NSTimer> timer;
    std::atomic<int> frames{0};
    std::atomic<int> revealedAt{-1};
    int taps = 0;
    bool activated = false;
};

// The button at 140 to 179 by 160 to 189 contains the tap point (159, 176); the owner's outlets
// map the names Outlet uses to these object ids.
const char* const mainWindow = R"({
  "objects": [
    { "type": "window", "id": "window", "frame": [0, 0, 320, 480] },
    { "type": "controller", "id": "controller", "class": "RevealController",
      "view": { "type": "view", "frame": [0, 0, 320, 480],
                "subviews": [ { "type": "button", "id": "button", "frame": [140, 160, 40, 30] } ] } }
  ],
  "owner": { "outlets": { "window": "window", "controller": "controller", "button": "button" } }
})";

TEST(HeadlessHostTest, UIApplicationMainRunsAnApplicationThroughItsScript) {
    // Both classes are registered under the names that UIApplicationMain and the interface file
    // use.
    ClassRegistry::Register<SampleDelegate>("SampleDelegate");
    ClassRegistry::Register<RevealController>("RevealController");
    const testsupport::TempFolder folder;
    folder.Write(UIApplication::MainInterfaceFile, mainWindow);
    NSBundle::SetMainBundlePath(folder.Path().string());

    testsupport::HeadlessApp app;
    int composed = 0;
    app.SetCompose([&](platform::host::ScreenSurface&) { ++composed; });
    app.RunMain([] { UIApplicationMain({}, "", "SampleDelegate"); },
                [&] {
                    auto delegate = std::dynamic_pointer_cast<SampleDelegate>(app.Application().Delegate());
                    ASSERT_TRUE(delegate);
                    EXPECT_TRUE(delegate->activated);
                    EXPECT_TRUE(app.Application().IsStatusBarHidden());
                    // Not revealed yet: the button is not in the window, so a tap does nothing.
                    app.Tap({159, 176});
                    app.Advance(0.1);
                    // 0.1 s at 60 Hz is 6 frames.
                    EXPECT_EQ(delegate->frames, 6);
                    EXPECT_EQ(delegate->revealedAt, -1);
                    app.Advance(0.1);
                    // At 0.2 s the woken thread acts before that moment's timers: it sees 11 frames.
                    EXPECT_EQ(delegate->revealedAt, 11);
                    app.Tap({159, 176});
                    EXPECT_EQ(delegate->taps, 1);
                    app.Shake();
                    auto controller = app.Application().Delegate()->Outlet<RevealController>("controller");
                    EXPECT_EQ(controller->shakes, 1);
                    EXPECT_GT(composed, 0);
                });
    // Clearing the bundle path, and the delegate being gone once RunMain has returned, keep this
    // application from leaking into later tests.
    NSBundle::SetMainBundlePath({});
    EXPECT_EQ(UIApplication::SharedApplication()->Delegate(), nullptr);
}

TEST(HeadlessHostTest, LaunchingAClassThatIsNoDelegateRaisesInvalidCast) {
    testsupport::HeadlessApp app;
    // "UIView" names a class that exists but is not a delegate, giving InvalidCastException; an
    // unregistered name gives ArgumentException.
    EXPECT_THROW(app.Launch("UIView"), InvalidCastException);
    EXPECT_THROW(app.Launch("NoSuchDelegate"), ArgumentException);
}

TEST(HeadlessHostTest, ScreenIsThePhoneSize) {
    testsupport::HeadlessApp app;
    // (319, 479) is the last pixel of a 320 x 480 screen; one column further is out of range.
    EXPECT_EQ(app.Screen().Pixel(319, 479), 0xFF000000u);
    EXPECT_THROW(app.Screen().Pixel(320, 0), IndexOutOfRangeException);
}

} // namespace
