// The whole toy on a real PulseAudio that stops answering (SIGSTOP) while its sound plays: every step of
// the main thread (the sound's AL calls, the background's pause and return, a variant switch with its
// dispose and its new sound) returns, a teardown stuck on the server holds up neither a touch nor the
// frames, and the new sound is silent, said once. In a child process: OpenAL Soft reads its configuration
// once, and the stuck workers end that process without its destructors.
#include "app/Mark7Layer.h"
#include "app/OpenALSound.h"
#include "engine/TickScheduler.h"
#include "platform/audiotoolbox/AudioDeviceWork.h"
#include "platform/audiotoolbox/AudioOutputOpener.h"
#include "platform/audiotoolbox/DefaultAudioOutput.h"
#include "platform/system/Console.h"
#include "tests/app/ShellSteps.h"
#include "tests/app/SoundOutputWatch.h"
#include "tests/app/ToyFixture.h"
#include "tests/support/ChildTest.h"
#include "tests/support/PulseServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace apptest {
namespace {

using namespace shell;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(StuckSoundServerTest, NeitherTheMainThreadNorTheFramesWaitOnIt) {
    testsupport::PulseServer server;
    auto environment = server.ClientEnvironment();
    environment.push_back({"GADGET_SERVER_PID", std::to_string(server.Pid())});
    const auto child = testsupport::RunChildTest("StuckSoundServerChild.PlaysOn", environment);
    EXPECT_EQ(child.status, 0) << child.output;
    EXPECT_TRUE(child.Done()) << child.output;
}

// A step of the main thread that must return: one that is still running after its bound (far above what a
// loaded machine takes, far below for ever) ends the child at once, naming it.
class StepWatch {
public:
    StepWatch() {
        std::thread([this] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                const char* step = current.load();
                if (step != nullptr &&
                    std::chrono::steady_clock::now().time_since_epoch().count() > deadline) {
                    const std::string line = std::string("the step '") + step + "' did not return\n";
                    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
                    _exit(3);
                }
            }
        }).detach();
    }
    template <typename F> void Run(const char* step, std::chrono::milliseconds bound, F&& work) {
        deadline = (std::chrono::steady_clock::now() + bound).time_since_epoch().count();
        current = step;
        work();
        current = nullptr;
    }

private:
    std::atomic<const char*> current{nullptr};
    std::atomic<std::chrono::steady_clock::rep> deadline{0};
};

// A sound's AL calls and the background's calls take no time of the server's; a new sound waits at most
// the open's bound.
constexpr std::chrono::milliseconds CallBound{std::chrono::seconds(2)};
constexpr std::chrono::milliseconds SwitchBound{std::chrono::seconds(10)};

void StopServer(pid_t pid) {
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    // Stopped once the kernel says so: the third field of its stat line is T.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T') {
            return;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the server never stopped";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Waits until the thread `tid` of this process (once it is set) sleeps, as the device worker does once a
// close is stuck on the stopped server: from then on it holds whatever OpenAL Soft holds across that wait.
void WaitUntilAsleep(const std::atomic<pid_t>& tid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        if (const pid_t id = tid.load()) {
            std::ifstream stat("/proc/self/task/" + std::to_string(id) + "/stat");
            std::string line;
            std::getline(stat, line);
            const auto close = line.rfind(')');
            if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S') {
                return;
            }
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the device worker never got stuck";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

using StuckSoundServerChild = ToyTest;

float Pitch(const kelvane::OpenALSound& sound) {
    float pitch = 0;
    alGetSourcef(sound.Source(), AL_PITCH, &pitch);
    return pitch;
}

TEST_F(StuckSoundServerChild, PlaysOn) {
    ONLY_IN_A_CHILD_PROCESS();
    setenv("ALSOFT_DRIVERS", "pulse", 1);
    const pid_t serverPid = std::stoi(testsupport::ChildSetting("GADGET_SERVER_PID"));
    // The toy's own opener on its worker: the first sound waits for the healthy server as long as it takes.
    platform::AudioOutputOpener::UseForTests({}, std::chrono::minutes(1));
    ExpectSilentSound();
    std::vector<std::string> console;
    const platform::Console::Capture capture([&](const std::string& line) { console.push_back(line); });
    StepWatch watch;
    RunToy([&] {
        RunUntilRevealed(app);
        const auto first = Layer()->Sound();
        ASSERT_TRUE(first);
        ASSERT_NE(first->Source(), 0u) << "the healthy server gave no sound";
        // Later sounds wait the toy's own bound.
        platform::AudioOutputOpener::UseForTests({}, platform::AudioOutputOpener::OpenBound);
        app.TouchDown(ScreenPoint({60, 100}));
        ASSERT_TRUE(Playing(*first));

        // A second device of the server's, whose teardown sticks once the server stops: while it does, the
        // sound's calls go on.
        platform::DefaultAudioOutput other = platform::DefaultAudioOutput::OpenDevice();
        ASSERT_NE(other.Context(), nullptr) << other.FailureText();
        StopServer(serverPid);
        static std::atomic<pid_t> worker{0};
        platform::AudioDeviceWork::BeforeEachJobForTests([] { worker = gettid(); });
        watch.Run("the other device's close", CallBound, [&] { other = platform::DefaultAudioOutput(); });
        WaitUntilAsleep(worker);
        platform::AudioDeviceWork::BeforeEachJobForTests({});
        watch.Run("a touch's move re-pitching the sound", CallBound, [&] {
            app.TouchMove(ScreenPoint({60, 420}));
        });
        watch.Run("the sound's reads", CallBound, [&] {
            EXPECT_FLOAT_EQ(Pitch(*first), 1.25f);
            EXPECT_TRUE(Playing(*first));
        });
        watch.Run("the touch's end stopping the sound", CallBound, [&] { app.TouchUp(); });
        EXPECT_EQ(SourceState(*first), AL_STOPPED);
        watch.Run("the touch starting the sound again", CallBound, [&] {
            app.TouchDown(ScreenPoint({60, 100}));
        });
        EXPECT_TRUE(Playing(*first));
        watch.Run("the touch's end", CallBound, [&] { app.TouchUp(); });
        watch.Run("the background's pause", CallBound, [] { platform::SetAudioOutputsPaused(true); });
        watch.Run("the return's resume", CallBound, [] { platform::SetAudioOutputsPaused(false); });
        EXPECT_TRUE(platform::AudioDeviceWork::Busy()) << "the close should be stuck on the stopped server";

        // The switch disposes the playing sound and makes a new one.
        watch.Run("a variant switch", SwitchBound, [&] { ChooseVariant(app, Mark7Button); });
        const auto second = Layer()->Sound();
        ASSERT_TRUE(second);
        ASSERT_NE(second, first);
        EXPECT_EQ(first->Source(), 0u) << "the old sound was not disposed";
        EXPECT_EQ(second->Source(), 0u) << "a sound made while a teardown is stuck keeps no OpenAL objects";
        EXPECT_THAT(console, ElementsAre(AllOf(HasSubstr("the default OpenAL output is not open yet"),
                                               HasSubstr("the sound will start when its output is ready"))));

        // A touch lights the glow at the tip, and the frames go on at the director's pace.
        const platform::CGPoint tip = ScreenPoint({160, 346});
        const int resting = GreenPixelsAround(tip, 30);
        watch.Run("a touch on the new gadget", CallBound, [&] { app.TouchDown(ScreenPoint({60, 100})); });
        watch.Run("a third of a second of frames", SwitchBound, [&] { app.Advance(0.3); });
        EXPECT_GT(GreenPixelsAround(tip, 30), resting + 100) << "the glow did not follow the finger";
        watch.Run("a second of frames", SwitchBound, [&] { EXPECT_NEAR(FramesOver(1), 60, 1); });
        watch.Run("the touch's end", CallBound, [&] { app.TouchUp(); });
        EXPECT_TRUE(platform::AudioDeviceWork::Busy());
    });
    // Workers stay stuck inside OpenAL: the child ends without its destructors.
    testsupport::ChildTestDone(true);
}

} // namespace
} // namespace apptest
