// A test's manual platform clock and a clean main run loop: set up on construction, and on destruction
// every platform thread is stopped, the run loop emptied and the real clock restored.
#pragma once

#include <cstdint>

namespace testsupport {

class ManualClock {
public:
    // 12:00 on 1 June 2010, local time.
    static std::int64_t Start();

    ManualClock();
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    // Lets the platform threads settle: runs main-thread work until every thread waits or has ended.
    void Settle();
    // Moves the clock forward by `seconds`, stopping at each timer fire date and thread deadline on the
    // way to run a pass of the main run loop (default mode) and let the threads settle.
    void Advance(double seconds);
};

} // namespace testsupport
