// Platform threads: start, a clock-aware sleep, a liveness test and a stop request that wakes the
// thread from its sleep at once. A thread runs on after its handle is dropped, as on the phone; the
// platform's shut-down (StopAll) aborts and joins every platform thread that is still running.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

class Thread {
public:
    // `name` says what the thread is for ("the volume watcher"), in the error of a start that fails.
    explicit Thread(std::function<void()> body, std::string name = "a platform thread");
    // Dropping the handle neither stops nor joins the thread.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // InvalidOperationException when started before; platform::Exception ("cannot start <name>: <why>")
    // when the system cannot start another thread, leaving the handle as if it had not been started.
    void Start();
    // True from Start until the body has returned.
    bool IsAlive() const;
    // Asks the thread to stop: its current and every later Sleep returns at once (false). The body
    // decides when to end; nothing is interrupted but sleeps.
    void RequestStop();
    bool IsStopRequested() const;
    // Waits (real time) for the body to end; a thread cannot join itself (InvalidOperationException).
    void Join();

    // Sleeps on the platform clock. On a platform thread, returns false at once when a stop is requested
    // (also one requested before the call); returns true after the full time. Negative times sleep 0.
    static bool Sleep(double seconds);
    static bool SleepMilliseconds(int milliseconds) { return Sleep(milliseconds / 1000.0); }
    // Whether the calling platform thread has been asked to stop (false on other threads).
    static bool CurrentStopRequested();

    // Shut-down: asks every platform thread still running to stop and aborts its waits (it ends at its next
    // or current sleep or wait), then joins them all. Must not be called from a platform thread.
    static void StopAll();

    struct State;

private:
    std::shared_ptr<State> state;
};

} // namespace platform
