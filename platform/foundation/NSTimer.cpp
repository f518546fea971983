// Timer periods are kept in seconds and each fire date is computed from the first scheduling, so that
// 60 periods of 1/60 s add up to exactly one second instead of accumulating a rounding error.
#include "platform/foundation/NSTimer.h"

#include "platform/system/Clock.h"
#include "platform/system/Errors.h"

#include <algorithm>
#include <cmath>

namespace platform {

std::shared_ptr<NSTimer> NSTimer::TimerWithTimeInterval(double seconds, Action action, bool repeats) {
    return std::make_shared<NSTimer>(seconds, std::move(action), repeats);
}

NSTimer::NSTimer(double seconds, Action action, bool repeats)
    : interval(std::isnan(seconds) || seconds <= 0 ? 0.0001 : seconds)
    , action(std::move(action))
    , repeats(repeats) {
    if (std::isinf(seconds)) {
        throw ArgumentOutOfRangeException("seconds", "NSTimer: the period is infinite");
    }
    if (!this->action) {
        throw ArgumentNullException("action", "NSTimer: the action is an empty function");
    }
}

void NSTimer::Invalidate() {
    valid = false;
}

std::int64_t NSTimer::Boundary(std::int64_t index) const {
    return anchor + Clock::FromSeconds(static_cast<double>(index) * interval);
}

void NSTimer::Schedule(std::int64_t now) {
    if (scheduled) {
        return;
    }
    scheduled = true;
    anchor = now;
    fireIndex = 1;
    fireDate = Boundary(fireIndex);
}

void NSTimer::Reschedule(std::int64_t now) {
    double periods = std::floor(Clock::ToSeconds(now - anchor) / interval);
    fireIndex = std::max<std::int64_t>(fireIndex + 1, static_cast<std::int64_t>(periods));
    while (Boundary(fireIndex) <= now) {
        ++fireIndex;
    }
    fireDate = Boundary(fireIndex);
}

} // namespace platform
