// The turn: each correction toward the shorter way is made once, so a target of 720 from 0 still turns
// a full 360 and a difference of exactly 180 keeps its sign.
#include "engine/RotateTo.h"

#include "engine/Node.h"

namespace Limelight {

RotateTo::RotateTo(float duration, float angle)
    : IntervalAction(duration)
    , angle(angle) {}

void RotateTo::Start() {
    IntervalAction::Start();
    startAngle = RequireTarget("RotateTo::Start").Rotation();
    diffAngle = angle - startAngle;
    if (diffAngle > 180) {
        diffAngle -= 360;
    }
    if (diffAngle < -180) {
        diffAngle += 360;
    }
}

void RotateTo::Update(float t) {
    RequireTarget("RotateTo::Update").SetRotation(startAngle + diffAngle * t);
}

} // namespace Limelight
