// Turns a node to a fixed rotation, the shorter way round from its rotation when the action starts.
#pragma once

#include "engine/IntervalAction.h"

namespace Limelight {

class RotateTo : public IntervalAction {
public:
    // `angle` in degrees, positive clockwise on screen.
    RotateTo(float duration, float angle);

    void Start() override;
    void Update(float t) override;

private:
    float angle;
    float startAngle = 0;
    float diffAngle = 0;
};

} // namespace Limelight
