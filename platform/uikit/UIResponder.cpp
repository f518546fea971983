// Default responder behaviour: pass everything along the chain.
#include "platform/uikit/UIResponder.h"

namespace platform {

// Clears the shared first-responder pointer when its holder is destroyed, so FirstResponder never
// hands out a pointer to a dead object.
UIResponder::~UIResponder() {
    if (firstResponder == this) {
        firstResponder = nullptr;
    }
}

bool UIResponder::BecomeFirstResponder() {
    if (!CanBecomeFirstResponder()) {
        return false;
    }
    // Overwrites any previous first responder without calling its ResignFirstResponder; only one
    // pointer is kept for the whole process.
    firstResponder = this;
    return true;
}

bool UIResponder::ResignFirstResponder() {
    if (firstResponder == this) {
        firstResponder = nullptr;
    }
    return true;
}

// Each default handler forwards the same touch set and event, unchanged, to NextResponder; where
// the chain ends (null), the touches are dropped.
void UIResponder::TouchesBegan(const NSSet<UITouch>& touches, UIEvent* event) {
    if (UIResponder* next = NextResponder()) {
        next->TouchesBegan(touches, event);
    }
}

void UIResponder::TouchesMoved(const NSSet<UITouch>& touches, UIEvent* event) {
    if (UIResponder* next = NextResponder()) {
        next->TouchesMoved(touches, event);
    }
}

void UIResponder::TouchesEnded(const NSSet<UITouch>& touches, UIEvent* event) {
    if (UIResponder* next = NextResponder()) {
        next->TouchesEnded(touches, event);
    }
}

void UIResponder::TouchesCancelled(const NSSet<UITouch>& touches, UIEvent* event) {
    if (UIResponder* next = NextResponder()) {
        next->TouchesCancelled(touches, event);
    }
}

void UIResponder::MotionBegan(UIEventSubtype motion, UIEvent* event) {
    if (UIResponder* next = NextResponder()) {
        next->MotionBegan(motion, event);
    }
}

void UIResponder::MotionEnded(UIEventSubtype motion, UIEvent* event) {
    if (UIResponder* next = NextResponder()) {
        next->MotionEnded(motion, event);
    }
}

} // namespace platform
