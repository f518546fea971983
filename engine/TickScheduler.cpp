// The scheduler's tick: pending removals, then pending additions, then one update of every active
// timer in list order with one shared TickEventArgs.
#include "engine/TickScheduler.h"

#include "engine/support/ScopedFlag.h"
#include "platform/system/Errors.h"

#include <algorithm>

namespace Limelight {

namespace {

template <typename List, typename Item> bool Contains(const List& list, const Item& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

template <typename List, typename Item> void EraseFirst(List& list, const Item& item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) {
        list.erase(it);
    }
}

} // namespace

TickScheduler& TickScheduler::Shared() {
    // Never destroyed: nodes that the shared instances still hold at exit unschedule their timers and
    // leave the dispatcher when they die, so none of these may go before them.
    static TickScheduler* const shared = new TickScheduler();
    return *shared;
}

void TickScheduler::Tick(float dt) {
    // The active list is walked in place; a nested tick would apply the pending lists under that walk.
    if (ticking) {
        throw platform::InvalidOperationException("TickScheduler::Tick: called from inside a tick");
    }
    Support::ScopedFlag scope(ticking);

    const float delta = dt * timeScale;
    totalTime += delta;
    ApplyRemovals();
    ApplyAdditions();
    const TickEventArgs args(delta, totalTime, tickCount);
    tickCount += 1;

    // Callbacks can only reach the pending lists, so `timers` keeps its size and its elements (which
    // hold every timer alive) during this walk.
    for (std::size_t i = 0; i < timers.size(); ++i) {
        timers[i]->Update(args);
    }
}

void TickScheduler::Schedule(const std::shared_ptr<TickTimer>& timer) {
    if (timer == nullptr) {
        throw platform::ArgumentNullException("timer", "TickScheduler::Schedule: the timer is null");
    }
    if (Contains(pendingRemovals, timer)) {
        EraseFirst(pendingRemovals, timer);
        return;
    }
    if (Contains(pendingAdditions, timer) || Contains(timers, timer)) {
        throw platform::ArgumentException("TickScheduler::Schedule: the timer is already scheduled", "timer");
    }
    pendingAdditions.push_back(timer);
}

void TickScheduler::Unschedule(const std::shared_ptr<TickTimer>& timer) {
    if (timer == nullptr) {
        throw platform::ArgumentNullException("timer", "TickScheduler::Unschedule: the timer is null");
    }
    if (Contains(pendingAdditions, timer)) {
        EraseFirst(pendingAdditions, timer);
        return;
    }
    if (Contains(pendingRemovals, timer) || !Contains(timers, timer)) {
        throw platform::ArgumentException("TickScheduler::Unschedule: the timer is not scheduled", "timer");
    }
    pendingRemovals.push_back(timer);
}

void TickScheduler::ApplyRemovals() {
    for (const auto& timer : pendingRemovals) {
        EraseFirst(timers, timer);
    }
    pendingRemovals.clear();
}

void TickScheduler::ApplyAdditions() {
    for (const auto& timer : pendingAdditions) {
        auto it = std::find_if(timers.begin(), timers.end(),
                               [&](const auto& active) { return active->Priority() > timer->Priority(); });
        timers.insert(it, timer);
    }
    pendingAdditions.clear();
}

void TickScheduler::TickTimer::Update(const TickEventArgs& args) {
    if (elapsed == -1) {
        elapsed = 0;
    }
    elapsed += args.Delta();
    if (elapsed >= interval) {
        // The time beyond the interval is dropped, not carried over.
        elapsed = 0;
        if (!Tick.Empty()) {
            Tick.Raise(*this, args);
        }
    }
}

void TickScheduler::ResetForTesting() {
    if (ticking) {
        throw platform::InvalidOperationException(
            "TickScheduler::ResetForTesting: called from inside a tick");
    }
    pendingAdditions.clear();
    pendingRemovals.clear();
    timers.clear();
    totalTime = 0;
    tickCount = 0;
    timeScale = 1.0f;
}

} // namespace Limelight
