// The responder chain: touches and motions that a responder does not handle go on to the next one
// (a view's controller, else its superview; a controller's view's superview; a window's application).
// One responder at a time is the first responder, the receiver of motion events.
#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSSet.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UITouch.h"

namespace platform {

class UIResponder : public NSObject {
public:
    ~UIResponder() override;

    virtual UIResponder* NextResponder() const { return nullptr; }

    virtual bool CanBecomeFirstResponder() const { return false; }
    // Becomes the first responder when CanBecomeFirstResponder allows; returns whether it is now.
    virtual bool BecomeFirstResponder();
    // Stops being the first responder; returns true (also when it was not).
    virtual bool ResignFirstResponder();
    bool IsFirstResponder() const { return firstResponder == this; }
    static UIResponder* FirstResponder() { return firstResponder; }

    // Touch callbacks; by default each passes the touches on to the next responder.
    virtual void TouchesBegan(const NSSet<UITouch>& touches, UIEvent* event);
    virtual void TouchesMoved(const NSSet<UITouch>& touches, UIEvent* event);
    virtual void TouchesEnded(const NSSet<UITouch>& touches, UIEvent* event);
    virtual void TouchesCancelled(const NSSet<UITouch>& touches, UIEvent* event);

    // Motion callbacks (the shake); by default passed on to the next responder.
    virtual void MotionBegan(UIEventSubtype motion, UIEvent* event);
    virtual void MotionEnded(UIEventSubtype motion, UIEvent* event);

private:
    // Main thread only, as all of UIKit.
    static inline UIResponder* firstResponder = nullptr;
};

} // namespace platform
