// The view controller of the toy's two controllers: first responder while its view is on screen, so
// that the end of a shake reaches it and toggles the tip of the Mark7 gadget it holds.
#pragma once

#include "platform/uikit/UIViewController.h"

#include <memory>

namespace kelvane {

class Mark7Layer;

class ShakeController : public platform::UIViewController {
public:
    // The interface file the plain constructor loads its view from.
    static constexpr const char* InterfaceFile = "ShakeView.json";

    // Loads the view from InterfaceFile of the main bundle.
    ShakeController();
    // Made by an interface file, which sets the view.
    explicit ShakeController(const platform::NSCoder& coder);

    bool CanBecomeFirstResponder() const override { return true; }
    // Toggles the held layer at the end of a shake; anything else, or no layer held, does nothing.
    void MotionEnded(platform::UIEventSubtype motion, platform::UIEvent* event) override;
    void ViewWillDisappear(bool animated) override;
    void ViewDidAppear(bool animated) override;

    // The layer a shake toggles: the newest Mark7 layer, set by the delegate; null until then.
    std::shared_ptr<Mark7Layer> mark7Layer;
};

} // namespace kelvane
