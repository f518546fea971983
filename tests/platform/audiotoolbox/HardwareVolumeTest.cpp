// The audio session's hardware volume against a private PulseAudio: it follows the default sink's volume
// and mute, keeps its last value while the server is stopped or gone and reads it again once it is back,
// and stays the simulated volume where the sound plays to no server.
#include "platform/audiotoolbox/HardwareVolume.h"
#include "platform/audiotoolbox/AudioSession.h"
#include "platform/system/Thread.h"
#include "tests/support/CaseName.h"
#include "tests/support/PulseServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace platform;
using testsupport::PulseServer;
using namespace std::chrono_literals;

// What the simulated hardware reads in these tests: no sink has it.
constexpr float Simulated = 0.3125f;

// Many times what one read takes on a loaded machine, whose bound is HardwareVolume::ServerBound.
constexpr auto ReadWatchdog = 20s;

float ReadVolume() {
    float volume = -7;
    UInt32 size = sizeof volume;
    EXPECT_EQ(AudioSessionGetProperty(kAudioSessionProperty_CurrentHardwareOutputVolume, &size, &volume),
              kAudioSessionNoError);
    return volume;
}

// Reads until the volume reads `expected`. A read whose answer came too late gives the last value, so on a
// loaded machine it may take more than one.
::testing::AssertionResult ReadsSoon(float expected) {
    const auto end = std::chrono::steady_clock::now() + ReadWatchdog;
    float volume = ReadVolume();
    while (volume != expected && std::chrono::steady_clock::now() < end) {
        volume = ReadVolume();
    }
    if (volume == expected) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "reads " << volume << ", not " << expected;
}

class HardwareVolumeTest : public ::testing::Test {
protected:
    void SetUp() override { AudioSessionSimulation::Reset(); }
    void TearDown() override {
        AudioSessionSimulation::Reset();
        scope.reset();
    }

    // The server's clients pointed at it, OpenAL Soft's backends as `drivers` (nullopt: unset), and the
    // session initialised, which settles whether the volume is asked of a server.
    void Initialise(std::optional<std::string> drivers = std::nullopt) {
        auto changes = server.ClientEnvironment();
        changes.emplace_back("ALSOFT_DRIVERS", std::move(drivers));
        scope.emplace(changes);
        AudioSessionSimulation::SetHardwareOutputVolume(Simulated);
        ASSERT_EQ(AudioSessionInitialize(nullptr, nullptr, nullptr, nullptr), kAudioSessionNoError);
    }

    void Pactl(const std::vector<std::string>& args) {
        const auto result = server.Pactl(args);
        ASSERT_EQ(result.status, 0) << result.output;
    }
    void SetSinkVolume(const std::string& raw) { Pactl({"set-sink-volume", "@DEFAULT_SINK@", raw}); }

    // One read on a thread of its own, which must end within the watchdog: a read that waited on the server
    // without a bound would not.
    float ReadWithinTheWatchdog() {
        auto read = std::async(std::launch::async, ReadVolume);
        if (read.wait_for(ReadWatchdog) != std::future_status::ready) {
            ADD_FAILURE() << "a read of the volume still waits after " << ReadWatchdog.count() << " s";
            if (server.IsRunning()) {
                server.Continue(); // lets the read end, so that the test can
            }
        }
        return read.get();
    }

    PulseServer server;
    std::optional<PulseServer::EnvironmentScope> scope;
};

TEST_F(HardwareVolumeTest, FollowsTheDefaultSinksLoudestChannelAndReadsZeroWhileItIsMuted) {
    Initialise();
    // Raw volumes, PA_VOLUME_NORM (65536) being 1.0.
    const struct {
        const char* name;
        std::vector<std::string> command;
        float volume;
    } steps[] = {
        {"half", {"set-sink-volume", "@DEFAULT_SINK@", "32768"}, 0.5f},
        {"uneven balance", {"set-sink-volume", "@DEFAULT_SINK@", "16384", "49152"}, 0.75f},
        {"muted", {"set-sink-mute", "@DEFAULT_SINK@", "1"}, 0},
        {"changed while muted", {"set-sink-volume", "@DEFAULT_SINK@", "8192"}, 0},
        {"unmuted", {"set-sink-mute", "@DEFAULT_SINK@", "0"}, 0.125f},
        {"amplified", {"set-sink-volume", "@DEFAULT_SINK@", "98304"}, 1.5f},
        {"silent", {"set-sink-volume", "@DEFAULT_SINK@", "0"}, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        Pactl(step.command);
        EXPECT_TRUE(ReadsSoon(step.volume));
    }
}

struct OutageCase {
    const char* name;
    std::function<void(PulseServer&)> interrupt;
    std::function<void(PulseServer&)> resume;
};

void PrintTo(const OutageCase& c, std::ostream* os) {
    *os << c.name;
}

class HardwareVolumeOutageTest : public HardwareVolumeTest,
                                 public ::testing::WithParamInterface<OutageCase> {};

TEST_P(HardwareVolumeOutageTest, KeepsTheLastValueWithinTheBoundAndReadsTheServerAgainOnceItIsBack) {
    Initialise();
    SetSinkVolume("32768");
    ASSERT_TRUE(ReadsSoon(0.5f));

    GetParam().interrupt(server);
    // The second read tries the server again, and again gets no answer.
    for (int read = 0; read < 2; ++read) {
        EXPECT_EQ(ReadWithinTheWatchdog(), 0.5f) << "read " << read;
    }

    GetParam().resume(server);
    SetSinkVolume("24576");
    EXPECT_TRUE(ReadsSoon(0.375f));
}

INSTANTIATE_TEST_SUITE_P(Outages, HardwareVolumeOutageTest,
                         ::testing::Values(OutageCase{"Stopped", &PulseServer::Stop, &PulseServer::Continue},
                                           OutageCase{"GoneAndBack", &PulseServer::Kill,
                                                      &PulseServer::Restart}),
                         testsupport::CaseName());

// The quit's bound: a quit ends the toy within a second in every state.
constexpr auto QuitBound = 1s;

TEST_F(HardwareVolumeTest, AQuitWithKeysQueuedOnAStoppedServerEndsWithinItsBound) {
    Initialise();
    SetSinkVolume("32768");
    ASSERT_TRUE(ReadsSoon(0.5f));
    server.Stop();
    // More keys than are kept, each of which would wait the server's bound.
    for (int press = 0; press < 9; ++press) {
        HardwareVolume::Press(press % 2 == 0 ? HardwareVolume::Key::Up : HardwareVolume::Key::Down);
    }
    const auto start = std::chrono::steady_clock::now();
    platform::Thread::StopAll();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, QuitBound) << "the quit waited "
                               << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                               << " ms for the volume keys";
    // The keys given up were never set: the sink is as it was once the server answers again.
    server.Continue();
    EXPECT_TRUE(ReadsSoon(0.5f));
}

// A server slow to answer (stopped for longer than a read waits, then going on) delays a key, and loses none.
TEST_F(HardwareVolumeTest, AKeyOnAServerSlowToAnswerIsAppliedOnceItAnswers) {
    Initialise();
    SetSinkVolume("32768");
    ASSERT_TRUE(ReadsSoon(0.5f));
    server.Stop();
    HardwareVolume::Press(HardwareVolume::Key::Down);
    std::this_thread::sleep_for(HardwareVolume::ServerBound * 3);
    server.Continue();
    EXPECT_TRUE(ReadsSoon(0.5f - HardwareVolume::KeyStep));
}

struct BackendCase {
    const char* name;
    std::optional<std::string> drivers;
    bool serverRuns;
    bool readsTheSink;
};

void PrintTo(const BackendCase& c, std::ostream* os) {
    *os << c.name;
}

class HardwareVolumeBackendTest : public HardwareVolumeTest,
                                  public ::testing::WithParamInterface<BackendCase> {};

TEST_P(HardwareVolumeBackendTest, IsTheSinksOnlyWhereTheSoundCanReachAServerThatAnswers) {
    SetSinkVolume("32768");
    if (!GetParam().serverRuns) {
        server.Kill();
    }
    Initialise(GetParam().drivers);
    if (GetParam().readsTheSink) {
        EXPECT_TRUE(ReadsSoon(0.5f));
        return;
    }
    // Every read within its bound, as none waits for a server; and the simulated hardware is what they read.
    EXPECT_EQ(ReadWithinTheWatchdog(), Simulated);
    AudioSessionSimulation::SetHardwareOutputVolume(0);
    EXPECT_EQ(ReadWithinTheWatchdog(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, HardwareVolumeBackendTest,
                         ::testing::Values(BackendCase{"Unset", std::nullopt, true, true},
                                           BackendCase{"PulseFirst", "pulse,null", true, true},
                                           BackendCase{"OnlyPulseLeftOut", "-pulse", true, true},
                                           BackendCase{"WaveWriter", "wave", true, false},
                                           BackendCase{"NullBackend", "null", true, false},
                                           BackendCase{"NullBeforePulse", " null , pulse", true, false},
                                           BackendCase{"WaveAfterALeftOutPulse", "-pulse,wave", true, false},
                                           BackendCase{"NoServerAnswers", std::nullopt, false, false}),
                         testsupport::CaseName());

} // namespace
