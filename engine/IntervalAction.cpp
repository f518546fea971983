// Counting time and turning it into progress for the interval actions.
#include "engine/IntervalAction.h"

#include <algorithm>

namespace Limelight {

IntervalAction::IntervalAction(float duration) {
    SetDuration(duration == 0 ? 1e-8f : duration);
}

void IntervalAction::Step(float dt) {
    if (firstTick) {
        firstTick = false;
        elapsed = 0;
    } else {
        elapsed += dt;
    }
    Update(std::min(1.0f, elapsed / Duration()));
}

bool IntervalAction::IsDone() const {
    return elapsed >= Duration();
}

void IntervalAction::Start() {
    elapsed = 0;
    firstTick = true;
}

} // namespace Limelight
