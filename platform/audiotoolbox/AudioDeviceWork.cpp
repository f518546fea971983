// The queue of device jobs and its worker. The queue is never destroyed, because a worker stuck inside
// OpenAL may still touch it when the process ends; the worker is detached for the same reason.
#include "platform/audiotoolbox/AudioDeviceWork.h"

#include "platform/system/Console.h"

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace platform::AudioDeviceWork {

namespace {

// How long a normal exit of a process that did not wait for the worker itself waits for it: OpenAL Soft's
// library destructor, which runs after, would tear devices down under it.
constexpr std::chrono::seconds ExitWait{1};

struct Queue {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void()>> jobs;
    bool working = false;        // a worker is draining the queue
    std::uint64_t started = 0;   // jobs begun so far: the number of the one running
    std::uint64_t waitedOut = 0; // the job a taker gave up on, while it runs; 0 for none
    bool exitWaits = false;      // the exit handler is registered
    bool startFailureSaid = false;
    std::function<void()> beforeEach;            // tests only
    std::vector<std::function<void()>> whenIdle; // run once the queue empties
};

Queue& TheQueue() {
    static Queue& queue = *new Queue;
    return queue;
}

bool BusyLocked(const Queue& queue) {
    return queue.working || !queue.jobs.empty();
}

void Drain(Queue& queue) {
    std::unique_lock guard(queue.lock);
    while (!queue.jobs.empty()) {
        std::function<void()> job = std::move(queue.jobs.front());
        queue.jobs.pop_front();
        const std::uint64_t number = ++queue.started;
        const std::function<void()> hook = queue.beforeEach;
        guard.unlock();
        try {
            if (hook) {
                hook();
            }
            job();
        } catch (...) {
            // A job's allocation failed; the device stays as it was, and the next job runs.
        }
        guard.lock();
        if (queue.waitedOut == number) {
            queue.waitedOut = 0;
        }
        queue.changed.notify_all();
    }
    queue.working = false;
    std::vector<std::function<void()>> idle = std::exchange(queue.whenIdle, {});
    queue.changed.notify_all();
    guard.unlock();
    for (const auto& then : idle) {
        try {
            then();
        } catch (...) {
            // As a job's: what it would have told is lost, and the rest run.
        }
    }
}

void WaitAtExit() {
    WaitUntilIdle(std::chrono::steady_clock::now() + ExitWait);
}

// With the queue locked: a worker for the jobs queued, unless one runs. Returns why none could start, or
// nothing; a failed start leaves the jobs queued for the next post to try again.
std::string StartLocked(Queue& queue) {
    if (queue.working || queue.jobs.empty()) {
        return {};
    }
    if (!queue.exitWaits) {
        queue.exitWaits = std::atexit(WaitAtExit) == 0;
    }
    try {
        std::thread([&queue] { Drain(queue); }).detach();
        queue.working = true;
    } catch (const std::system_error& error) {
        if (!std::exchange(queue.startFailureSaid, true)) {
            return error.code().message();
        }
    }
    return {};
}

} // namespace

void Post(std::function<void()> job) {
    Queue& queue = TheQueue();
    std::string failure;
    {
        std::lock_guard guard(queue.lock);
        queue.jobs.push_back(std::move(job));
        failure = StartLocked(queue);
    }
    if (!failure.empty()) {
        Console::WriteLine("AudioDeviceWork: the sound devices' worker could not start (" + failure +
                           "); a device is left as it is until it can");
    }
}

bool Busy() {
    Queue& queue = TheQueue();
    std::lock_guard guard(queue.lock);
    return BusyLocked(queue);
}

bool WaitUntilIdle(TimePoint deadline) {
    Queue& queue = TheQueue();
    std::unique_lock guard(queue.lock);
    return queue.changed.wait_until(guard, deadline, [&] { return !BusyLocked(queue); });
}

bool WaitUntilIdleForTaker(TimePoint deadline) {
    Queue& queue = TheQueue();
    std::unique_lock guard(queue.lock);
    if (BusyLocked(queue) && queue.waitedOut != 0 && queue.waitedOut == queue.started) {
        return false;
    }
    if (queue.changed.wait_until(guard, deadline, [&] { return !BusyLocked(queue); })) {
        return true;
    }
    queue.waitedOut = queue.started;
    return false;
}

void WhenIdle(std::function<void()> then) {
    Queue& queue = TheQueue();
    {
        std::lock_guard guard(queue.lock);
        if (BusyLocked(queue)) {
            queue.whenIdle.push_back(std::move(then));
            return;
        }
    }
    then();
}

void BeforeEachJobForTests(std::function<void()> hook) {
    Queue& queue = TheQueue();
    std::lock_guard guard(queue.lock);
    queue.beforeEach = std::move(hook);
}

} // namespace platform::AudioDeviceWork
