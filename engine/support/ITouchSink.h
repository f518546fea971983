// What the drawing view hands every touch set to: the four phases of the platform's set-based touch
// callbacks, passed on unchanged. The touch dispatcher is the one sink the engine installs.
#pragma once

#include "platform/foundation/NSSet.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UITouch.h"

namespace Limelight::Support {

class ITouchSink {
public:
    virtual ~ITouchSink() = default;

    virtual void TouchesBegan(const platform::NSSet<platform::UITouch>& touches,
                              platform::UIEvent* event) = 0;
    virtual void TouchesEnded(const platform::NSSet<platform::UITouch>& touches,
                              platform::UIEvent* event) = 0;
    virtual void TouchesMoved(const platform::NSSet<platform::UITouch>& touches,
                              platform::UIEvent* event) = 0;
    virtual void TouchesCancelled(const platform::NSSet<platform::UITouch>& touches,
                                  platform::UIEvent* event) = 0;
};

} // namespace Limelight::Support
