// The shake controller: first responder while shown, shake to toggle.
#include "app/ShakeController.h"

#include "app/Mark7Layer.h"
#include "platform/uikit/UIEvent.h"

namespace kelvane {

ShakeController::ShakeController()
    : UIViewController(InterfaceFile) {}

ShakeController::ShakeController(const platform::NSCoder& coder)
    : UIViewController(coder) {}

void ShakeController::MotionEnded(platform::UIEventSubtype motion, platform::UIEvent*) {
    if (motion == platform::UIEventSubtype::MotionShake && mark7Layer) {
        mark7Layer->ToggleExtended();
    }
}

// Resigns before the base class handles the disappearance, so shakes stop reaching this controller
// as soon as its view starts to leave.
void ShakeController::ViewWillDisappear(bool animated) {
    ResignFirstResponder();
    UIViewController::ViewWillDisappear(animated);
}

// Takes first responder only after the base class has handled the appearance, the mirror of the
// order in ViewWillDisappear.
void ShakeController::ViewDidAppear(bool animated) {
    UIViewController::ViewDidAppear(animated);
    BecomeFirstResponder();
}

} // namespace kelvane
