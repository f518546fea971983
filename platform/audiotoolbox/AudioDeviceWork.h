// The platform's one worker for the calls that stop or start a sound device's backend: closing a device and
// pausing or resuming the listed ones. Those calls wait on the sound server for as long as it keeps them
// waiting, so the thread that asks never makes them itself: it posts the job and goes on at once. Jobs run
// in the order posted, one at a time, so that a teardown held up by a stuck server starts no other beside
// it; the worker lives while there is work and ends when the queue is empty.
#pragma once

#include <chrono>
#include <functional>

namespace platform::AudioDeviceWork {

using TimePoint = std::chrono::steady_clock::time_point;

// How long the end of a run waits for the jobs still queued or running: a healthy close or pause takes
// milliseconds; the rest of a quit fits in what is left of its second.
constexpr std::chrono::milliseconds ExitBound{500};

// Queues `job`, to run on the worker after every job posted before it. A worker that cannot start (the
// thread limit) is said once on the console; the job stays queued, and the next post tries again.
void Post(std::function<void()> job);

// A job is queued or running: a worker of the platform may be inside OpenAL Soft holding its locks, so the
// thread that asks makes no ALC call of its own until this is false.
bool Busy();

// Waits until no job is queued or running, at most until `deadline`; returns whether none is.
bool WaitUntilIdle(TimePoint deadline);

// For a taker of a sound output: as WaitUntilIdle, except that a job that has already kept a taker waiting
// to its deadline is not waited for again (a stuck server would hold every later sound up as long).
bool WaitUntilIdleForTaker(TimePoint deadline);

// Runs `then` once no job is queued or running: at once on the calling thread where none is, else on the
// worker as its queue empties (so `then` must be short and must not wait). A job that never ends (a stuck
// server) keeps it from running.
void WhenIdle(std::function<void()> then);

// Tests only: runs on the worker before each job (empty for none), for example to hold one up.
void BeforeEachJobForTests(std::function<void()> hook);

} // namespace platform::AudioDeviceWork
