// The main run loop: the timers added to it per mode and the queue of work handed to the main thread.
// Whoever drives the main thread (UIApplicationMain through its host, or a test) runs passes of it in
// NSDefaultRunLoopMode; each pass runs the queued work, then fires the due timers of that mode in
// order of their fire dates. Passes may also be driven one at a time against the manual clock.
#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSTimer.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// The mode the main run loop normally runs in.
inline const std::string NSDefaultRunLoopMode = "NSDefaultRunLoopMode";

class NSRunLoop : public NSObject {
public:
    static std::shared_ptr<NSRunLoop> MainRunLoop();

    // Adds `timer` for `mode` (any thread). Adding it for a mode it is in already does nothing; an
    // invalidated timer is not added. Null raises ArgumentNullException.
    void AddTimer(const std::shared_ptr<NSTimer>& timer, const std::string& mode);

    // One pass on the main thread: the work queued before the pass, then every timer of `mode` whose
    // fire date has come, earliest first (ties in the order they were added), each at most once. An
    // error raised by work or a timer leaves the pass and propagates; the loop stays usable.
    // Returns whether anything ran.
    bool RunPass(const std::string& mode);
    // The earliest fire date among the valid timers of `mode`; Clock::Forever if there is none.
    std::int64_t NextFireDate(const std::string& mode) const;
    // Blocks on the clock until `deadline`, until work is queued or until Wake.
    void WaitForWork(std::int64_t deadline);
    void Wake();

    // Queues `work` for the main thread (any thread).
    void Post(std::function<void()> work);
    // Called on the thread that queued work, added a timer or woke the loop, after it did: a host that
    // waits for its own events rather than in WaitForWork wakes through it. Null for none.
    using WakeHook = void (*)();
    void SetWakeHook(WakeHook hook) { wakeHook.store(hook); }
    bool HasPendingWork() const;
    // The mode of the pass being run, empty between passes.
    const std::string& CurrentMode() const { return currentMode; }

    // The main thread is the thread that claimed it last (UIApplicationMain, a test host), else the first
    // thread that asked for the main run loop.
    void ClaimMainThread();
    bool IsMainThread() const;

    // Drops every timer and all queued work (a fresh platform for the next application or test).
    void Reset();

private:
    struct Entry {
        std::shared_ptr<NSTimer> timer;
        std::string mode;
        std::uint64_t order;
    };
    struct Due {
        std::shared_ptr<NSTimer> timer;
        std::uint64_t order;
    };
    // What one pass takes out of the loop to run without the lock. Kept between passes so that a steady
    // pass allocates nothing; one set per nesting depth, since work or a timer may run a nested pass.
    struct PassStorage {
        std::deque<std::function<void()>> queued;
        std::vector<Due> due;
    };

    mutable std::mutex lock;
    std::vector<Entry> timers;
    std::uint64_t nextOrder = 0;
    std::deque<std::function<void()>> work;
    std::atomic<bool> woken{false};
    std::atomic<WakeHook> wakeHook{nullptr};
    std::atomic<std::thread::id> mainThread{};
    std::string currentMode;
    std::deque<PassStorage> passStorage;
    std::size_t passDepth = 0;
};

// The phone's performSelectorOnMainThread:withObject:waitUntilDone:. From the main thread, waiting runs
// `work` at once and not waiting queues it for the next pass. From another thread the work is queued
// and, when waiting, the caller blocks until it has run (an error it raises stays on the main thread).
void PerformOnMainThread(std::function<void()> work, bool waitUntilDone);
bool IsMainThread();

} // namespace platform
