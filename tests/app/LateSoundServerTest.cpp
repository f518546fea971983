// The whole toy on a real PulseAudio that is stopped (SIGSTOP) from before the launch until 0.7 s later, as
// a server still starting: the first sound is not open within the toy's bound, plays silent meanwhile, and
// sounds on the server once its device opens, with the touch's pitch and play given meanwhile. In a child
// process: OpenAL Soft reads its configuration once.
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
#include <condition_variable>
#include <fstream>
#include <mutex>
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

using LateSoundServerChild = ToyTest;

TEST_F(LateSoundServerChild, SoundsOnceTheServerAnswers) {
    ONLY_IN_A_CHILD_PROCESS();
    setenv("ALSOFT_DRIVERS", "pulse", 1);
    const pid_t serverPid = std::stoi(testsupport::ChildSetting("GADGET_SERVER_PID"));
    // The toy's own opener on its worker, with the toy's own bound.
    platform::AudioOutputOpener::UseForTests({}, platform::AudioOutputOpener::OpenBound);
    ExpectSilentSound();
    std::mutex lock;
    std::condition_variable said;
    std::vector<std::string> console;
    const platform::Console::Capture capture([&](const std::string& line) {
        {
            std::lock_guard guard(lock);
            console.push_back(line);
        }
        said.notify_all();
    });

    ASSERT_EQ(kill(serverPid, SIGSTOP), 0);
    const auto stoppedAt = std::chrono::steady_clock::now();
    for (const auto deadline = stoppedAt + EventBound; !IsStopped(serverPid);) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the server never stopped";
        std::this_thread::sleep_for(1ms);
    }
    // The server goes on 0.7 s after the stop, and not before the toy gave its first sound up for late,
    // however slow the machine.
    std::jthread resume([&] {
        std::unique_lock guard(lock);
        said.wait_for(guard, EventBound, [&] { return !console.empty(); });
        guard.unlock();
        std::this_thread::sleep_until(stoppedAt + Stopped);
        kill(serverPid, SIGCONT);
    });

    RunToy([&] {
        RunUntilRevealed(app);
        const auto sound = Layer()->Sound();
        ASSERT_TRUE(sound);
        ASSERT_TRUE(sound->WaitsForItsOutput()) << "the first sound was not late";
        // A touch that began low and moved high: the tone plays at 1.25 meanwhile.
        app.TouchDown(ScreenPoint({60, 100}));
        app.TouchMove(ScreenPoint({60, 420}));
        const auto deadline = std::chrono::steady_clock::now() + EventBound;
        while (sound->WaitsForItsOutput()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the device never reached the sound";
            app.Advance(1.0 / 60);
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_NE(sound->Source(), 0u);
        EXPECT_TRUE(Playing(*sound));
        float pitch = 0;
        alGetSourcef(sound->Source(), AL_PITCH, &pitch);
        EXPECT_FLOAT_EQ(pitch, 1.25f);
        // It plays to the server: the source's offset moves on.
        ALint first = -1;
        alGetSourcei(sound->Source(), AL_SAMPLE_OFFSET, &first);
        for (ALint offset = first; offset == first;) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the sound does not play to the server";
            std::this_thread::sleep_for(1ms);
            alGetSourcei(sound->Source(), AL_SAMPLE_OFFSET, &offset);
        }
        app.TouchUp();
        EXPECT_FALSE(Playing(*sound));
        app.TouchDown(ScreenPoint({60, 100}));
        EXPECT_TRUE(Playing(*sound));
        app.TouchUp();
    });
    std::lock_guard guard(lock);
    EXPECT_THAT(console, ElementsAre(AllOf(HasSubstr("the default OpenAL output is not open yet"),
                                           HasSubstr("the sound will start when its output is ready"))));
    testsupport::ChildTestDone(false);
}

} // namespace
} // namespace apptest
