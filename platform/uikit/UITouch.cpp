// Touch locations are kept in screen coordinates and converted into a view's on request.
#include "platform/uikit/UITouch.h"

#include "platform/uikit/UIView.h"

namespace platform {

UITouch::UITouch(std::shared_ptr<UIView> view, CGPoint screenPoint, double timestamp)
    : view(std::move(view))
    , location(screenPoint)
    , previous(screenPoint)
    , timestamp(timestamp) {}

CGPoint UITouch::LocationInView(const UIView* inView) const {
    return inView ? inView->ConvertPointFromScreen(location) : location;
}

CGPoint UITouch::PreviousLocationInView(const UIView* inView) const {
    return inView ? inView->ConvertPointFromScreen(previous) : previous;
}

void UITouch::Update(UITouchPhase newPhase, CGPoint screenPoint, double when) {
    previous = location;
    location = screenPoint;
    phase = newPhase;
    timestamp = when;
}

} // namespace platform
