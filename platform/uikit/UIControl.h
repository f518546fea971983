// A control: tracks one touch at a time, shows a pressed (highlighted) state while the finger is on it,
// and raises touch-down when a touch begins and touch-up-inside when the finger lifts inside its bounds.
// Touches it tracks are not passed on along the responder chain. Handlers run on the main thread.
#pragma once

#include "platform/system/Event.h"
#include "platform/uikit/UIView.h"

namespace platform {

class UIControl : public UIView {
public:
    using ControlEvent = Event<UIControl&>;

    UIControl();
    explicit UIControl(CGRect frame);

    ControlEvent& TouchDown() { return touchDown; }
    ControlEvent& TouchUpInside() { return touchUpInside; }

    bool IsHighlighted() const { return highlighted; }
    void SetHighlighted(bool value);
    bool IsTracking() const { return tracking != nullptr; }

    void TouchesBegan(const NSSet<UITouch>& touches, UIEvent* event) override;
    void TouchesMoved(const NSSet<UITouch>& touches, UIEvent* event) override;
    void TouchesEnded(const NSSet<UITouch>& touches, UIEvent* event) override;
    void TouchesCancelled(const NSSet<UITouch>& touches, UIEvent* event) override;

private:
    bool Inside(const UITouch& touch) const;

    ControlEvent touchDown;
    ControlEvent touchUpInside;
    bool highlighted = false;
    std::shared_ptr<UITouch> tracking;
};

} // namespace platform
