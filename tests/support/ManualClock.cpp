// The manual clock fixture: a thin wrapper over the stepping that the headless host also does.
#include "tests/support/ManualClock.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/host/ManualStepper.h"
#include "platform/system/Clock.h"
#include "platform/system/Thread.h"

namespace testsupport {

std::int64_t ManualClock::Start() {
    return platform::Clock::FromDate(2010, 6, 1, 12, 0, 0);
}

ManualClock::ManualClock() {
    platform::NSRunLoop::MainRunLoop()->ClaimMainThread();
    platform::NSRunLoop::MainRunLoop()->Reset();
    platform::Clock::UseManual(Start());
}

ManualClock::~ManualClock() {
    platform::Thread::StopAll();
    platform::NSRunLoop::MainRunLoop()->Reset();
    platform::Clock::UseReal();
}

void ManualClock::Settle() {
    platform::host::ManualStepper::Settle();
}

void ManualClock::Advance(double seconds) {
    platform::host::ManualStepper::Advance(seconds, nullptr);
}

} // namespace testsupport
