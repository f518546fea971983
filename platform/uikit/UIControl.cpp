// Control tracking: the first touch that begins on the control is the tracked one; others are ignored.
#include "platform/uikit/UIControl.h"

namespace platform {

UIControl::UIControl() = default;

UIControl::UIControl(CGRect frame)
    : UIView(frame) {}

bool UIControl::Inside(const UITouch& touch) const {
    return Bounds().Contains(touch.LocationInView(this));
}

void UIControl::TouchesBegan(const NSSet<UITouch>& touches, UIEvent*) {
    if (tracking || touches.Empty()) {
        return;
    }
    tracking = touches.AnyObject();
    SetHighlighted(true);
    // Handlers may release this control (a page flip removes it): keep it alive while they run.
    auto self = SharedAs<UIControl>();
    touchDown.Raise(*this);
}

void UIControl::TouchesMoved(const NSSet<UITouch>& touches, UIEvent*) {
    if (tracking && touches.Contains(tracking)) {
        SetHighlighted(Inside(*tracking));
    }
}

void UIControl::TouchesEnded(const NSSet<UITouch>& touches, UIEvent*) {
    if (!tracking || !touches.Contains(tracking)) {
        return;
    }
    bool inside = Inside(*tracking);
    tracking = nullptr;
    SetHighlighted(false);
    if (inside) {
        auto self = SharedAs<UIControl>();
        touchUpInside.Raise(*this);
    }
}

void UIControl::TouchesCancelled(const NSSet<UITouch>& touches, UIEvent*) {
    if (tracking && touches.Contains(tracking)) {
        tracking = nullptr;
        SetHighlighted(false);
    }
}

void UIControl::SetHighlighted(bool value) {
    if (highlighted != value) {
        highlighted = value;
        InvalidateDisplay();
    }
}

} // namespace platform
