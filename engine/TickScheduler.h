// Turns the director's once-per-frame call into ticks for a set of timers. An object that needs work
// every frame owns a TickTimer, subscribes to its Tick event and schedules it; schedule and unschedule
// only touch pending lists, which take effect at the start of the next tick.
#pragma once

#include "engine/TickEventArgs.h"
#include "platform/system/Event.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Limelight {

class TickScheduler {
public:
    class TickTimer;

    // The single instance the engine uses, made on first use and kept for the whole run. Other instances
    // are independent schedulers (tests make their own).
    static TickScheduler& Shared();

    TickScheduler() = default;
    TickScheduler(const TickScheduler&) = delete;
    TickScheduler& operator=(const TickScheduler&) = delete;

    float TimeScale() const { return timeScale; }
    void SetTimeScale(float value) { timeScale = value; }

    // One tick of `dt` seconds. An exception from a callback leaves at once; the timers after it are not
    // updated in this tick. Calling Tick from inside a tick raises platform::InvalidOperationException.
    void Tick(float dt);

    // Active from the next tick on. Raises platform::ArgumentNullException for a null timer and
    // platform::ArgumentException for one that is already scheduled.
    void Schedule(const std::shared_ptr<TickTimer>& timer);
    // Inactive from the next tick on. Raises platform::ArgumentNullException for a null timer and
    // platform::ArgumentException for one that is not scheduled or already waits for removal.
    void Unschedule(const std::shared_ptr<TickTimer>& timer);

    // Drops every timer and pending change, zeroes the total time and tick count and sets the time scale
    // back to 1, as after construction. A test program runs several tests in one process; each starts from a
    // clean shared scheduler by calling this. Not from inside a tick.
    void ResetForTesting();

private:
    void ApplyRemovals();
    void ApplyAdditions();

    std::vector<std::shared_ptr<TickTimer>> pendingAdditions;
    std::vector<std::shared_ptr<TickTimer>> pendingRemovals;
    // Ascending priority; equal priorities in the order they became active.
    std::vector<std::shared_ptr<TickTimer>> timers;
    float totalTime = 0;
    std::int32_t tickCount = 0;
    float timeScale = 1.0f;
    bool ticking = false;
};

class TickScheduler::TickTimer {
public:
    // Callbacks get the sending timer and the tick's data. A callback that captures its subscriber must
    // not outlive it: the subscriber owns the timer, and unsubscribes or unschedules before it goes.
    using TickEvent = platform::Event<TickTimer&, const TickEventArgs&>;

    TickTimer()
        : TickTimer(0) {}
    explicit TickTimer(std::int32_t priority)
        : TickTimer(priority, 0) {}
    TickTimer(std::int32_t priority, float interval)
        : priority(priority)
        , interval(interval) {}
    TickTimer(const TickTimer&) = delete;
    TickTimer& operator=(const TickTimer&) = delete;

    // Lower values are updated earlier in a tick. A change counts when the timer next becomes active.
    std::int32_t Priority() const { return priority; }
    void SetPriority(std::int32_t value) { priority = value; }

    // Seconds between firings; 0 fires on every tick.
    float Interval() const { return interval; }
    void SetInterval(float value) { interval = value; }

    // Raised in the order of subscription when the timer fires.
    TickEvent Tick;

private:
    friend class TickScheduler;

    void Update(const TickEventArgs& args);

    // Seconds since the last firing; -1 until the first update. Kept while the timer is idle.
    float elapsed = -1;
    std::int32_t priority;
    float interval;
};

} // namespace Limelight
