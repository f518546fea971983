// Windows register with the shared application when they become key and visible.
#include "platform/uikit/UIWindow.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIViewController.h"

namespace platform {

UIWindow::UIWindow()
    : UIWindow(CGRect(0, 0, 320, 480)) {}

UIWindow::UIWindow(CGRect frame)
    : UIView(frame) {
    // A new window starts hidden, so IsVisible is false until MakeKeyAndVisible.
    SetHidden(true);
}

void UIWindow::MakeKeyAndVisible() {
    // Read before showing, so ViewDidAppear goes out only on the hidden-to-visible change; a
    // second call sends nothing.
    bool wasVisible = IsVisible();
    SetHidden(false);
    UIApplication::SharedApplication()->MakeKeyWindow(SharedAs<UIWindow>());
    if (!wasVisible) {
        // The loop walks a copy of the subview list, so a ViewDidAppear that changes the window's
        // subviews cannot disturb it; only direct subviews are checked.
        std::vector<std::shared_ptr<UIView>> children = Subviews();
        for (const auto& child : children) {
            if (UIViewController* owner = child->ViewController()) {
                owner->ViewDidAppear(false);
            }
        }
    }
}

bool UIWindow::IsKeyWindow() const {
    return UIApplication::SharedApplication()->KeyWindow().get() == this;
}

UIResponder* UIWindow::NextResponder() const {
    return UIApplication::SharedApplication().get();
}

} // namespace platform
