// The stepping loop: settle, find the next due moment within the step, move the clock there, run a
// pass; repeat, then land on the step's end.
#include "platform/host/ManualStepper.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/system/Clock.h"
#include "platform/system/Errors.h"

#include <algorithm>
#include <chrono>

namespace platform::host::ManualStepper {

void Settle() {
    auto loop = NSRunLoop::MainRunLoop();
    // Real time on the steady clock, not the manual clock, which does not move while this waits.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        // Queued main-thread work runs first, since a platform thread may be waiting on what it
        // produces.
        while (loop->HasPendingWork()) {
            loop->RunPass(std::string{});
        }
        bool quiet = Clock::WaitForQuietThreads(std::chrono::milliseconds(100),
                                                [&] { return loop->HasPendingWork(); });
        // Threads that woke during the wait may have queued work, so quiet alone does not end the
        // settling.
        if (quiet && !loop->HasPendingWork()) {
            return;
        }
        if (std::chrono::steady_clock::now() >= until) {
            throw Exception("ManualStepper: platform threads kept running for 10 s without waiting");
        }
    }
}

void Advance(double seconds, const std::function<void()>& afterPass, const std::string& mode) {
    if (!Clock::IsManual()) {
        throw InvalidOperationException("ManualStepper::Advance: the clock is not manual");
    }
    // Written as a negation so that NaN is refused as well as negative values.
    if (!(seconds >= 0)) {
        throw ArgumentOutOfRangeException("seconds", "ManualStepper::Advance: time cannot run backwards");
    }
    const std::string& runMode = mode.empty() ? NSDefaultRunLoopMode : mode;
    auto loop = NSRunLoop::MainRunLoop();
    std::int64_t target = Clock::Now() + Clock::FromSeconds(seconds);
    for (;;) {
        Settle();
        std::int64_t next = std::min(loop->NextFireDate(runMode), Clock::NextThreadDeadline());
        bool last = next >= target;
        // E.g. Advance(1) with a timer due in 0.4 s: the clock stops at now + 0.4, then lands on
        // now + 1. The max keeps a due moment already past from moving the clock backwards.
        std::int64_t moment = last ? target : std::max(next, Clock::Now());
        Clock::SetNow(moment);
        // Settling before the pass lets the threads woken at this moment act before the timers
        // fire.
        Settle();
        loop->RunPass(runMode);
        Settle();
        if (afterPass) {
            afterPass();
        }
        if (last) {
            return;
        }
    }
}

} // namespace platform::host::ManualStepper
