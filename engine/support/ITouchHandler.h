// A per-touch handler as the touch dispatcher's entries call it: one touch per call. Returning true from
// TouchBegan claims the touch, and only claimed touches reach the other three operations. Layers
// implement it.
#pragma once

#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UITouch.h"

#include <memory>

namespace Limelight::Support {

class ITouchHandler {
public:
    virtual ~ITouchHandler() = default;

    virtual bool TouchBegan(const std::shared_ptr<platform::UITouch>& touch, platform::UIEvent* event) = 0;
    virtual void TouchMoved(const std::shared_ptr<platform::UITouch>& touch, platform::UIEvent* event) = 0;
    virtual void TouchEnded(const std::shared_ptr<platform::UITouch>& touch, platform::UIEvent* event) = 0;
    virtual void TouchCancelled(const std::shared_ptr<platform::UITouch>& touch,
                                platform::UIEvent* event) = 0;
};

} // namespace Limelight::Support
