// The app's tests are about what the toy's sounds do, not about how long the toy waits for its output: in
// this test program a sound waits for its output as long as a loaded machine may take to open it, so that
// no test's sound goes silent by chance. A test of the wait itself sets the toy's own bound.
#include "platform/audiotoolbox/AudioOutputOpener.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

class PatientSoundOutput : public ::testing::Environment {
public:
    void SetUp() override { platform::AudioOutputOpener::UseForTests({}, std::chrono::seconds(60)); }
};

const ::testing::Environment* const patient = ::testing::AddGlobalTestEnvironment(new PatientSoundOutput);

} // namespace
