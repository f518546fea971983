// The whole toy on a private sound server: the desktop's mute shows the no-sound button at the volume
// watcher's next reading, and the unmute hides it.
#include "platform/audiotoolbox/AudioSession.h"
#include "platform/uikit/UIButton.h"
#include "tests/app/ShellSteps.h"
#include "tests/app/ToyFixture.h"
#include "tests/support/PulseServer.h"

#include <optional>
#include <string>

namespace apptest {
namespace {

using namespace shell;

class DesktopVolumeTest : public ToyTest {
protected:
    void SetUp() override {
        ToyTest::SetUp();
        // The tone plays to the server, whose default sink's volume is then the hardware volume.
        auto changes = server.ClientEnvironment();
        changes.emplace_back("ALSOFT_DRIVERS", "pulse");
        scope.emplace(changes);
    }
    void TearDown() override {
        ToyTest::TearDown();
        platform::AudioSessionSimulation::Reset();
        scope.reset();
    }

    testsupport::PulseServer server;
    std::optional<testsupport::PulseServer::EnvironmentScope> scope;
};

TEST_F(DesktopVolumeTest, MutingTheDesktopShowsTheNoSoundButtonAndUnmutingHidesIt) {
    RunToy([&] {
        RunUntilRevealed(app);
        const auto button = Delegate().BtnNoSound();
        ASSERT_TRUE(button->IsHidden());
        const WithoutFrames timingOnly;
        for (const bool muted : {true, false, true}) {
            SCOPED_TRACE(muted ? "muted" : "unmuted");
            const auto set = server.Pactl({"set-sink-mute", "@DEFAULT_SINK@", muted ? "1" : "0"});
            ASSERT_EQ(set.status, 0) << set.output;
            // Once a second the watcher reads; a reading the server answered too late for its bound keeps
            // the last value, so a loaded machine may take more than one. The simulated volume stays 1.
            for (int second = 0; second < 60 && button->IsHidden() == muted; ++second) {
                app.Advance(1.0);
            }
            EXPECT_EQ(!button->IsHidden(), muted);
        }
    });
}

} // namespace
} // namespace apptest
