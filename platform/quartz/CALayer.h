// The layer behind every view: its bounds follow the view's, and a view subclass picks the layer's
// class (a drawing view takes a GL-backed layer). The compositor reads what a layer holds.
#pragma once

#include "platform/coregraphics/CGGeometry.h"
#include "platform/foundation/NSObject.h"

namespace platform {

class CALayer : public NSObject {
public:
    CALayer() = default;

    CGRect Bounds() const { return bounds; }
    virtual void SetBounds(CGRect value) { bounds = value; }
    bool IsHidden() const { return hidden; }
    void SetHidden(bool value) { hidden = value; }

private:
    CGRect bounds;
    bool hidden = false;
};

} // namespace platform
