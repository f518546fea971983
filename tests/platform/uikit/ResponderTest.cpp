// First responder and motion: a controller's appearance calls when its view is added directly to a
// visible window, and the shake reaching the first responder.
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace platform;

// Becomes first responder while its view is on screen, as a shake-listening controller does.
class ShakeListener : public UIViewController {
public:
    explicit ShakeListener(std::vector<std::string>& log)
        : log(log) {}
    bool CanBecomeFirstResponder() const override { return true; }
    void ViewDidAppear(bool animated) override {
        UIViewController::ViewDidAppear(animated);
        log.push_back("appear");
        BecomeFirstResponder();
    }
    void ViewWillDisappear(bool animated) override {
        log.push_back("disappear");
        ResignFirstResponder();
        UIViewController::ViewWillDisappear(animated);
    }
    void MotionEnded(UIEventSubtype motion, UIEvent*) override {
        log.push_back(motion == UIEventSubtype::MotionShake ? "shake" : "other motion");
    }

private:
    std::vector<std::string>& log;
};

class ResponderTest : public ::testing::Test {
protected:
    testsupport::HeadlessApp app;
    std::vector<std::string> log;
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>();
};

TEST_F(ResponderTest, ControllerAddedDirectlyToAVisibleWindowBecomesFirstResponderAndGetsTheShake) {
    auto controller = std::make_shared<ShakeListener>(log);
    auto nested = std::make_shared<ShakeListener>(log);
    window->MakeKeyAndVisible();
    app.Shake(); // no first responder: the window and the application ignore it
    // A controller's view deeper in the tree gets no appearance call.
    controller->View()->AddSubview(nested->View());
    window->AddSubview(controller->View());
    EXPECT_TRUE(controller->IsFirstResponder());
    app.Shake();
    controller->View()->RemoveFromSuperview();
    EXPECT_EQ(UIResponder::FirstResponder(), nullptr);
    app.Shake();
    EXPECT_EQ(log, (std::vector<std::string>{"appear", "shake", "disappear"}));
}

TEST_F(ResponderTest, MakingTheWindowVisibleMakesItsControllerViewsAppear) {
    auto controller = std::make_shared<ShakeListener>(log);
    window->AddSubview(controller->View());
    EXPECT_TRUE(log.empty());
    window->MakeKeyAndVisible();
    window->MakeKeyAndVisible();
    EXPECT_EQ(log, std::vector<std::string>{"appear"});
    EXPECT_TRUE(window->IsKeyWindow());
}

TEST_F(ResponderTest, UnhandledShakeTravelsUpTheResponderChain) {
    auto controller = std::make_shared<ShakeListener>(log);
    auto child = std::make_shared<UIView>();
    // A plain view that can become first responder passes the motion on to its controller's view chain.
    struct Eager : UIView {
        bool CanBecomeFirstResponder() const override { return true; }
    };
    auto eager = std::make_shared<Eager>();
    controller->View()->AddSubview(eager);
    window->MakeKeyAndVisible();
    EXPECT_TRUE(eager->BecomeFirstResponder());
    app.Shake();
    EXPECT_EQ(log, std::vector<std::string>{"shake"});
    EXPECT_FALSE(child->BecomeFirstResponder());
}

} // namespace
