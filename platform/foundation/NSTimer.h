// A timer that calls its action on the main thread once its period has passed, over and over when it
// repeats, while the main run loop runs in a mode the timer was added for. Made unscheduled; it starts
// counting when first added to a run loop. Missed periods (a slow pass) are skipped, not caught up.
#pragma once

#include "platform/foundation/NSObject.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace platform {

class NSTimer : public NSObject {
public:
    using Action = std::function<void(NSTimer&)>;

    // The phone's timerWithTimeInterval:target:selector:userInfo:repeats:. A period of 0 or less (or not
    // a number) becomes 0.1 ms, as on the phone; an infinite one raises ArgumentOutOfRangeException.
    static std::shared_ptr<NSTimer> TimerWithTimeInterval(double seconds, Action action, bool repeats);

    NSTimer(double seconds, Action action, bool repeats);

    // Stops the timer for good (any thread); the run loop drops it and its action.
    void Invalidate();
    bool IsValid() const { return valid; }
    double TimeInterval() const { return interval; }
    bool Repeats() const { return repeats; }
    // The clock time of the next firing; meaningful once the timer has been added to a run loop.
    std::int64_t FireDate() const { return fireDate; }

private:
    friend class NSRunLoop;

    // Schedules the first firing one period after `now` (first addition only).
    void Schedule(std::int64_t now);
    // Moves the fire date to the first period boundary after `now`.
    void Reschedule(std::int64_t now);
    std::int64_t Boundary(std::int64_t index) const;

    double interval;
    Action action;
    bool repeats;
    std::atomic<bool> valid{true};
    bool scheduled = false;
    std::int64_t anchor = 0;
    std::int64_t fireIndex = 0;
    std::int64_t fireDate = 0;
};

} // namespace platform
