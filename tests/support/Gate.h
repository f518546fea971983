// A gate that a test holds shut while a worker of the code under test waits at it, and opens: the worker
// then goes on. A gate never opened fails the test at a bound far above any machine's time, instead of
// hanging it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testsupport {

class Gate {
public:
    void Shut() {
        std::lock_guard guard(lock);
        open = false;
    }
    void Open() {
        {
            std::lock_guard guard(lock);
            open = true;
        }
        changed.notify_all();
    }
    // Any thread: returns once the gate is open.
    void Pass() {
        std::unique_lock guard(lock);
        if (!changed.wait_for(guard, std::chrono::seconds(60), [this] { return open; })) {
            ADD_FAILURE() << "the gate was never opened";
        }
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool open = true;
};

} // namespace testsupport
