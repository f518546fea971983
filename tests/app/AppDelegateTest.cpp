// The delegate's outlets and its launch sequence as the launched toy shows them.
#include "app/AppDelegate.h"
#include "app/Mark7Layer.h"
#include "app/ShakeController.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/TextureCache.h"
#include "engine/support/EAGLView.h"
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
#include <string>

namespace apptest {
namespace {

TEST(AppDelegateOutletTest, GetterReadsTheConnectionAndRejectsAnotherType) {
    auto delegate = std::make_shared<kelvane::AppDelegate>();
    EXPECT_EQ(delegate->CurrentMode(), kelvane::AppDelegate::Mark7Mode);
    EXPECT_EQ(delegate->BtnSupport(), nullptr) << "unconnected reads as null";

    delegate->SetOutlet("window", std::make_shared<platform::UIButton>());
    EXPECT_THROW(delegate->Window(), platform::InvalidCastException);
    delegate->SetOutlet("viewController", std::make_shared<platform::UIViewController>());
    EXPECT_THROW(delegate->ViewController(), platform::InvalidCastException);

    // A derived type is accepted; the getter reads afresh at every call.
    auto controller = std::make_shared<kelvane::ShakeController>(platform::NSCoder{});
    delegate->SetOutlet("descView", controller);
    EXPECT_EQ(delegate->DescView(), controller);
    delegate->SetOutlet("descView", nullptr);
    EXPECT_EQ(delegate->DescView(), nullptr);

    // The setter connects under the outlet's name.
    auto window = std::make_shared<platform::UIWindow>();
    delegate->SetWindow(window);
    EXPECT_EQ(delegate->OutletObject("window"), window);
    EXPECT_EQ(delegate->Window(), window);
}

TEST(AppDelegateOutletTest, ModeKeysAreDistinctAndOfTheirLengths) {
    EXPECT_EQ(std::string(kelvane::AppDelegate::Mark7Mode).size(), 4u);
    EXPECT_EQ(std::string(kelvane::AppDelegate::MarkQMode).size(), 9u);
    EXPECT_EQ(std::string(kelvane::AppDelegate::Mark6Mode).size(), 5u);
    EXPECT_EQ(std::string(kelvane::AppDelegate::TextureFolder).size(), 6u);
}

using AppLaunchTest = ToyTest;

TEST_F(AppLaunchTest, ConfiguresTheShellAndRecordsTheMark7Scene) {
    RunToy([&] {
        auto& application = app.Application();
        auto& delegate = Delegate();
        EXPECT_TRUE(application.ApplicationSupportsShakeToEdit());
        EXPECT_TRUE(application.IsStatusBarHidden());
        EXPECT_EQ(Limelight::TextureCache::Shared().BasePath(), std::optional<std::string>("Images"));
        const auto window = delegate.Window();
        EXPECT_EQ(window->BackgroundColor(), platform::UIColor::BlackColor());
        EXPECT_TRUE(window->IsUserInteractionEnabled());
        EXPECT_FALSE(window->IsMultipleTouchEnabled());
        EXPECT_TRUE(window->IsKeyWindow());
        EXPECT_DOUBLE_EQ(Limelight::Director::Shared().AnimationInterval(), 1.0 / 60);

        // The buttons were 32 x 32 in the interface file; the origin stays.
        for (const auto& button : {delegate.BtnInfoDirector(), delegate.BtnDesc()}) {
            EXPECT_EQ(button->Bounds().size, (platform::CGSize{64, 64}));
            EXPECT_EQ(button->Bounds().origin, (platform::CGPoint{0, 0}));
        }
        // The layer the shake controller holds is the one in the recorded scene.
        ASSERT_TRUE(Layer());
        EXPECT_FALSE(Layer()->IsRunning()) << "enters in the first frame";
        app.Advance(1.0 / 60);
        EXPECT_EQ(Limelight::Director::Shared().RunningScene(), delegate.SceneMark7());
        EXPECT_TRUE(Layer()->IsRunning());
        EXPECT_EQ(Layer()->Parent(), delegate.SceneMark7());
        EXPECT_EQ(delegate.SceneMark6(), nullptr);
        EXPECT_EQ(delegate.SceneMarkQ(), nullptr);
        EXPECT_EQ(delegate.DirectorView()->View()->Superview(), delegate.ViewController()->View().get());
    });
}

TEST_F(AppLaunchTest, RevealPutsTheOverlayButtonsAboveTheDrawingViewAndHidesTheNoSoundButton) {
    RunToy([&] {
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
        delegate.OnActivated(app.Application());
        EXPECT_TRUE(Revealed());
    });
}

// Asked by the environment, the toy prints the start-up probe's line once, when the revealed interface
// has been composed and presented, and not before.
TEST_F(AppLaunchTest, RevealIsReportedOnStandardOutputWhenAsked) {
    setenv(platform::StartupProbe::Variable, "1", 1);
    std::string beforeReveal, afterReveal;
    RunToy([&] {
        ::testing::internal::CaptureStdout();
        app.Advance(0.05);
        beforeReveal = ::testing::internal::GetCapturedStdout();
        ::testing::internal::CaptureStdout();
        app.Advance(0.1);
        EXPECT_TRUE(Revealed());
        app.Advance(1);
        afterReveal = ::testing::internal::GetCapturedStdout();
    });
    unsetenv(platform::StartupProbe::Variable);
    EXPECT_THAT(beforeReveal, ::testing::Not(::testing::HasSubstr("reveal:")));
    EXPECT_THAT(afterReveal,
                ::testing::ContainsRegex("(^|\n)reveal: [0-9]+\\.[0-9] ms after the process started\n"));
    EXPECT_EQ(afterReveal.find("reveal:"), afterReveal.rfind("reveal:")) << "one line";
}

} // namespace
} // namespace apptest
