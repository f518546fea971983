// An action that lasts a given number of seconds; the interval actions build on it.
#pragma once

#include "engine/Action.h"

namespace Limelight {

class FiniteTimeAction : public Action {
public:
    FiniteTimeAction() = default;

    // Seconds. Setting 0 here stores 0; only IntervalAction's constructor turns 0 into 1e-8.
    float Duration() const { return duration; }
    void SetDuration(float value) { duration = value; }

private:
    float duration = 0;
};

} // namespace Limelight
