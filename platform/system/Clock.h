// The platform clock: the current local date and time in 100-nanosecond ticks since 00:00 on 1 January
// of year 1, real by default and manual in tests. Every timer, sleep and wait of the platform reads it
// and waits through it, so advancing the manual clock wakes whatever waits for that moment.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>

namespace platform::Clock {

constexpr std::int64_t TicksPerSecond = 10'000'000;
constexpr std::int64_t TicksPerMillisecond = 10'000;
// A deadline that never comes.
constexpr std::int64_t Forever = std::numeric_limits<std::int64_t>::max();

std::int64_t Now();

// Seconds to ticks, rounded to the nearest tick (halves away from zero). Out of range values saturate.
std::int64_t FromSeconds(double seconds);
double ToSeconds(std::int64_t ticks);
// The ticks of a local calendar date and time (proleptic Gregorian calendar).
std::int64_t FromDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// Switches to the manual clock, standing at `start` until advanced. Waiting threads are re-tested.
void UseManual(std::int64_t start);
void UseReal();
bool IsManual();
// Manual clock only (InvalidOperationException otherwise). Time may not go backwards through Advance;
// SetNow may set any value, as a user may set the phone's clock.
void Advance(std::int64_t ticks);
void SetNow(std::int64_t ticks);

// Blocks until `ready` (may be empty) returns true or the clock reaches `deadline`; returns whether
// `ready` held. `ready` is tested under the clock's lock: it may read atomics and must take no lock
// that is held while calling Notify. Whoever makes `ready` true must call Notify afterwards.
// On a platform thread that is being aborted, raises ThreadAbort.
bool WaitUntil(std::int64_t deadline, const std::function<bool()>& ready);
void Notify();

// Raised inside a platform thread's waits when the platform shuts its threads down; the thread's entry
// catches it. Deliberately not a std::exception, so that ordinary error handlers let it pass.
struct ThreadAbort {};

// Support for driving time by hand (the headless host): the earliest deadline of any platform thread
// that waits on the clock (Forever if none), and a wait until every platform thread waits on a
// condition that does not hold with a deadline still ahead, or has ended. Returns false when
// `interrupt` became true or `timeout` (real time) passed first.
std::int64_t NextThreadDeadline();
bool WaitForQuietThreads(std::chrono::milliseconds timeout, const std::function<bool()>& interrupt);

namespace detail {

// What the clock knows about one platform thread; guarded by the clock's lock.
struct TrackedThread {
    bool finished = false;
    bool waiting = false;
    bool abort = false;
    std::int64_t deadline = Forever;
    const std::function<bool()>* ready = nullptr;
};

// Registers the calling thread's record (a platform thread at its start) or clears it (null).
void SetCurrentThread(TrackedThread* record);
void Track(TrackedThread* record);
void Untrack(TrackedThread* record);
// Runs `change` on the record under the clock's lock, then wakes every waiter.
void Update(const std::function<void()>& change);

} // namespace detail

} // namespace platform::Clock
