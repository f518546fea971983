// The straight-line move.
#include "engine/MoveTo.h"

#include "engine/Node.h"

namespace Limelight {

MoveTo::MoveTo(float duration, platform::CGPoint position)
    : IntervalAction(duration)
    , endPosition(position) {}

// Each start reads the target's current position, so delta is the whole displacement from wherever
// the node stands then.
void MoveTo::Start() {
    IntervalAction::Start();
    startPosition = RequireTarget("MoveTo::Start").Position();
    delta = {endPosition.x - startPosition.x, endPosition.y - startPosition.y};
}

// Linear: start (10, 20), end (50, 20) and t = 0.25 put the node at (20, 20).
void MoveTo::Update(float t) {
    RequireTarget("MoveTo::Update").SetPosition(startPosition.x + delta.x * t, startPosition.y + delta.y * t);
}

} // namespace Limelight
