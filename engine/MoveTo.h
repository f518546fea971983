// Moves a node in a straight line from where it is when the action starts to a fixed position.
#pragma once

#include "engine/IntervalAction.h"
#include "platform/coregraphics/CGGeometry.h"

namespace Limelight {

class MoveTo : public IntervalAction {
public:
    MoveTo(float duration, platform::CGPoint position);

    void Start() override;
    void Update(float t) override;

private:
    platform::CGPoint endPosition;
    platform::CGPoint startPosition;
    platform::CGPoint delta;
};

} // namespace Limelight
