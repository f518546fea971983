// Scales a node from its scales when the action starts to fixed horizontal and vertical scales.
#pragma once

#include "engine/IntervalAction.h"

namespace Limelight {

class ScaleTo : public IntervalAction {
public:
    ScaleTo(float duration, float sx, float sy);

    void Start() override;
    void Update(float t) override;

private:
    float startScaleX = 1;
    float startScaleY = 1;
    float endScaleX;
    float endScaleY;
    float deltaScaleX = 0;
    float deltaScaleY = 0;
};

} // namespace Limelight
