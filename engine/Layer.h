// A node that can take part in touch handling. A subclass that wants touches overrides
// RegisterWithTouchDispatcher (to call TouchDispatcher::AddTargetedHandler with itself) and all four
// touch operations, then switches IsTouchEnabled on; the dispatcher reaches the overrides through
// Support::ITouchHandler.
#pragma once

#include "engine/Node.h"
#include "engine/support/ITouchHandler.h"

#include <memory>

namespace Limelight {

class Layer : public Base::Node, public Support::ITouchHandler {
public:
    Layer() = default;

    // Every set acts, changed or not: true calls RegisterWithTouchDispatcher, false removes this layer
    // from the shared touch dispatcher (nothing happens when it was not registered).
    void SetIsTouchEnabled(bool value);

    // The four touch operations raise platform::NotImplementedException; a registered subclass overrides
    // them all.
    void TouchCancelled(const std::shared_ptr<platform::UITouch>& touch, platform::UIEvent* event) override;
    void TouchEnded(const std::shared_ptr<platform::UITouch>& touch, platform::UIEvent* event) override;
    void TouchMoved(const std::shared_ptr<platform::UITouch>& touch, platform::UIEvent* event) override;
    bool TouchBegan(const std::shared_ptr<platform::UITouch>& touch, platform::UIEvent* event) override;
    // Registers nothing here.
    virtual void RegisterWithTouchDispatcher() {}
};

} // namespace Limelight
