// The two scales, horizontal first.
#include "engine/ScaleTo.h"

#include "engine/Node.h"

namespace Limelight {

ScaleTo::ScaleTo(float duration, float sx, float sy)
    : IntervalAction(duration)
    , endScaleX(sx)
    , endScaleY(sy) {}

void ScaleTo::Start() {
    IntervalAction::Start();
    const Base::Node& node = RequireTarget("ScaleTo::Start");
    startScaleX = node.ScaleX();
    startScaleY = node.ScaleY();
    // The deltas come from the node's scales at Start, so Update(t) moves from wherever the node
    // stood: a start of 2 and an end of 0.5 give a delta of -1.5, and t = 0.5 sets 1.25.
    deltaScaleX = endScaleX - startScaleX;
    deltaScaleY = endScaleY - startScaleY;
}

void ScaleTo::Update(float t) {
    Base::Node& node = RequireTarget("ScaleTo::Update");
    node.SetScaleX(startScaleX + deltaScaleX * t);
    node.SetScaleY(startScaleY + deltaScaleY * t);
}

} // namespace Limelight
