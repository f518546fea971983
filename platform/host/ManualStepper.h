// Driving the main thread by hand against the manual clock: the clock moves from one due moment (a
// timer's fire date, a sleeping platform thread's deadline) to the next, and at each one the main run
// loop runs a pass and the worker threads settle, so that every run is the same whatever the machine.
// At one moment the threads that wake act first (their main-thread work included), then the timers fire.
#pragma once

#include <functional>
#include <string>

namespace platform::host {

namespace ManualStepper {

// Runs queued main-thread work until every platform thread waits (on a condition that does not hold,
// with its deadline still ahead) or has ended, and no work is queued. A thread that stays busy for
// 10 s of real time raises platform::Exception (a thread that never settles would hang the test).
void Settle();

// Moves the manual clock forward by `seconds` as described above, running passes in `mode`; after
// each pass calls `afterPass` (may be empty). Must run on the main thread with the manual clock.
void Advance(double seconds, const std::function<void()>& afterPass, const std::string& mode = {});

} // namespace ManualStepper

} // namespace platform::host
