// A window: the root of a view tree on the screen. Hidden until made key and visible, as on the phone;
// its frame is in screen coordinates. Touches reach it through the application (UIApplication).
#pragma once

#include "platform/uikit/UIView.h"

namespace platform {

class UIWindow : public UIView {
public:
    UIWindow();
    explicit UIWindow(CGRect frame);

    // Shows the window and makes it the application's key window. Controllers whose views are direct
    // subviews of a window that was not visible receive ViewDidAppear.
    void MakeKeyAndVisible();
    bool IsKeyWindow() const;
    // Shown (made visible and not hidden since).
    bool IsVisible() const { return !IsHidden(); }

    UIResponder* NextResponder() const override;
};

} // namespace platform
