// Fades a textured node in: its opacity runs from 0 up to 100 over the duration.
// Red, green and blue stay; a target that is not a textured node fails in every update.
#pragma once

#include "engine/IntervalAction.h"

namespace Limelight {

class FadeIn : public IntervalAction {
public:
    explicit FadeIn(float duration);

    // Raises platform::InvalidCastException when the target is not a textured node.
    void Update(float t) override;
};

} // namespace Limelight
