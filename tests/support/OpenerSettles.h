// The tests' wait for the sound opener's open in flight to end, and for the device jobs (closes, pauses) it
// and the sounds posted. It is bounded far above what any machine takes, so that an open that never ends
// fails the test, naming what was waited for, instead of hanging it.
#pragma once

#include "platform/audiotoolbox/AudioOutputOpener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace testsupport {

// A healthy open of the null or wave backend ends within a second even under ASan on a loaded machine.
inline constexpr std::chrono::milliseconds OpenerSettleBound{std::chrono::seconds(60)};

} // namespace testsupport

// Waits for the open in flight to end; past the bound the test fails, saying for what (`what`) it waited.
#define ASSERT_OPENER_SETTLES(what)                                                                          \
    ASSERT_TRUE(::platform::AudioOutputOpener::WaitUntilSettled(::testsupport::OpenerSettleBound))           \
        << "the sound opener still had an open in flight, or a device job ran, after "                       \
        << ::testsupport::OpenerSettleBound.count() << " ms, waiting for " << (what)

// The same inside RunProgram's Main: a run that ends with an open in flight ends its process with the run's
// own status, 0, which would pass a test whose wait failed. So past the bound the test fails and the
// process ends here, with status 1.
#define OPENER_SETTLES_OR_THE_PROCESS_ENDS(what)                                                             \
    if (!::platform::AudioOutputOpener::WaitUntilSettled(::testsupport::OpenerSettleBound)) {                \
        ADD_FAILURE() << "the sound opener still had an open in flight, or a device job ran, after "         \
                      << ::testsupport::OpenerSettleBound.count() << " ms, waiting for " << (what)           \
                      << "; the run would end the process as passed: it ends here";                          \
        std::fflush(nullptr);                                                                                \
        std::_Exit(1);                                                                                       \
    }
