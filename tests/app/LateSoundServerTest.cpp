// The whole toy on a real PulseAudio that is stopped (SIGSTOP) from before the launch for 0.7 s or more, as a
// server still starting, and with every device open made 400 ms slow by a preloaded library, as a server
// across a network answers: a sound not open within the toy's bound plays silent meanwhile and sounds once
// its device opens, with the pitch and play a touch gave it meanwhile; a press afterwards sounds too. In
// child processes: OpenAL Soft reads its configuration once.
#include "app/Mark7Layer.h"
#include "app/OpenALSound.h"
#include "platform/audiotoolbox/AudioOutputOpener.h"
#include "platform/system/Console.h"
#include "tests/app/ShellSteps.h"
#include "tests/app/SoundOutputWatch.h"
#include "tests/app/ToyFixture.h"
#include "tests/support/ChildTest.h"
#include "tests/support/PulseServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace apptest {
namespace {

using namespace shell;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Far above what any machine takes for what is waited for; only a fault reaches it.
constexpr auto EventBound = 60s;
// How long the server stays stopped from the start, at the least.
constexpr auto Stopped = 700ms;

TEST(LateSoundServerTest, TheFirstSoundSoundsOnceTheServerAnswers) {
    testsupport::PulseServer server;
    auto environment = server.ClientEnvironment();
    environment.push_back({"GADGET_SERVER_PID", std::to_string(server.Pid())});
    const auto child =
        testsupport::RunChildTest("LateSoundServerChild.SoundsOnceTheServerAnswers", environment);
    EXPECT_EQ(child.status, 0) << child.output;
    EXPECT_TRUE(child.Done()) << child.output;
}

// Whether the process `pid` is stopped, as the kernel says (the third field of its stat line).
bool IsStopped(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
}

// The toy's own opener on its worker, with the toy's own bound, and the console's lines kept.
class LateToyTest : public ToyTest {
protected:
    void SetUp() override {
        ToyTest::SetUp();
        platform::AudioOutputOpener::UseForTests({}, platform::AudioOutputOpener::OpenBound);
        ExpectSilentSound();
        capture.emplace([this](const std::string& line) {
            std::lock_guard guard(lock);
            console.push_back(line);
        });
    }
    void TearDown() override {
        capture.reset();
        ToyTest::TearDown();
    }

    // The console said once that the sound waits for its output, and nothing else.
    void ExpectTheLateLineOnce() {
        std::lock_guard guard(lock);
        EXPECT_THAT(console, ElementsAre(AllOf(HasSubstr("the default OpenAL output is not open yet"),
                                               HasSubstr("the sound will start when its output is ready"))));
    }

    // Runs frames until the layer's sound has its device, within the bound.
    void UntilItHasItsDevice(const kelvane::OpenALSound& sound) {
        const auto deadline = std::chrono::steady_clock::now() + EventBound;
        while (sound.WaitsForItsOutput()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the device never reached the sound";
            app.Advance(1.0 / 60);
            std::this_thread::sleep_for(1ms);
        }
    }

    // A touch that begins low and moves high; unless the sound is late, it sounds at once.
    void Press() {
        app.TouchDown(ScreenPoint({60, 100}));
        app.TouchMove(ScreenPoint({60, 420}));
    }

    // The sound plays at the touch's pitch through its device (the source's offset moves on), and stops
    // when the touch ends.
    void SoundsAtTheTouchsPitch(const kelvane::OpenALSound& sound) {
        ASSERT_NE(sound.Source(), 0u);
        EXPECT_TRUE(Playing(sound));
        float pitch = 0;
        alGetSourcef(sound.Source(), AL_PITCH, &pitch);
        EXPECT_FLOAT_EQ(pitch, 1.25f);
        const auto deadline = std::chrono::steady_clock::now() + EventBound;
        ALint first = -1;
        alGetSourcei(sound.Source(), AL_SAMPLE_OFFSET, &first);
        for (ALint offset = first; offset == first;) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "the sound does not play through its device";
            std::this_thread::sleep_for(1ms);
            alGetSourcei(sound.Source(), AL_SAMPLE_OFFSET, &offset);
        }
        app.TouchUp();
        EXPECT_FALSE(Playing(sound));
    }

    bool Said() {
        std::lock_guard guard(lock);
        return !console.empty();
    }

private:
    std::mutex lock;
    std::vector<std::string> console;
    std::optional<platform::Console::Capture> capture;
};

using LateSoundServerChild = LateToyTest;

TEST_F(LateSoundServerChild, SoundsOnceTheServerAnswers) {
    ONLY_IN_A_CHILD_PROCESS();
    setenv("ALSOFT_DRIVERS", "pulse", 1);
    const pid_t serverPid = std::stoi(testsupport::ChildSetting("GADGET_SERVER_PID"));
    ASSERT_EQ(kill(serverPid, SIGSTOP), 0);
    const auto stoppedAt = std::chrono::steady_clock::now();
    for (const auto deadline = stoppedAt + EventBound; !IsStopped(serverPid);) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the server never stopped";
        std::this_thread::sleep_for(1ms);
    }
    // The server goes on 0.7 s after the stop, and not before the late sound was pressed, however slow
    // the machine.
    std::atomic<bool> pressed{false};
    std::jthread resume([&](std::stop_token stop) {
        while (!pressed && !stop.stop_requested()) {
            std::this_thread::sleep_for(1ms);
        }
        std::this_thread::sleep_until(stoppedAt + Stopped);
        kill(serverPid, SIGCONT);
    });
    RunToy([&] {
        RunUntilRevealed(app);
        const auto sound = Layer()->Sound();
        ASSERT_TRUE(sound);
        ASSERT_TRUE(sound->WaitsForItsOutput()) << "the first sound was not late";
        ASSERT_TRUE(Said());
        Press();
        pressed = true;
        UntilItHasItsDevice(*sound);
        SoundsAtTheTouchsPitch(*sound);
    });
    ExpectTheLateLineOnce();
    testsupport::ChildTestDone(false);
}

TEST(SlowOpenTest, EverySoundSoundsOnceItsSlowDeviceArrives) {
    const char* options = std::getenv("ASAN_OPTIONS");
    // The preloaded library comes before the sanitizer's runtime, which it does not use.
    const std::string asan = std::string(options != nullptr ? options : "") + ":verify_asan_link_order=0";
    const auto child = testsupport::RunChildTest(
        "SlowOpenChild.EverySoundSoundsOnceItsDeviceArrives",
        {{"LD_PRELOAD", GADGET_SLOW_OPEN_SHIM}, {"GADGET_SLOW_OPEN_MS", "400"}, {"ASAN_OPTIONS", asan}});
    EXPECT_EQ(child.status, 0) << child.output;
    EXPECT_TRUE(child.Done()) << child.output;
}

using SlowOpenChild = LateToyTest;

TEST_F(SlowOpenChild, EverySoundSoundsOnceItsDeviceArrives) {
    ONLY_IN_A_CHILD_PROCESS();
    RunToy([&] {
        // The reveal's frames may outlast the open: the press comes once the device is there.
        RunUntilRevealed(app);
        ASSERT_TRUE(Said()) << "the first sound was not late";
        UntilItHasItsDevice(*Layer()->Sound());
        Press();
        SoundsAtTheTouchsPitch(*Layer()->Sound());
        // A variant picked afterwards opens a device of its own, as slow.
        ChooseVariant(app, Mark7Button);
        UntilItHasItsDevice(*Layer()->Sound());
        Press();
        SoundsAtTheTouchsPitch(*Layer()->Sound());
    });
    ExpectTheLateLineOnce();
    testsupport::ChildTestDone(false);
}

} // namespace
} // namespace apptest
