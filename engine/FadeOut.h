// Fades a textured node out: its opacity runs from 100 down to 0 over the duration.
// Red, green and blue stay; a target that is not a textured node fails in every update.
#pragma once

#include "engine/IntervalAction.h"

namespace Limelight {

class FadeOut : public IntervalAction {
public:
    explicit FadeOut(float duration);

    // Raises platform::InvalidCastException when the target is not a textured node.
    void Update(float t) override;
};

} // namespace Limelight
