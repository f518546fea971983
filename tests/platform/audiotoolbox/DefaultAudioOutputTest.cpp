// The default output on machines where no output device can be had, each configuration in a process of
// its own (OpenAL Soft reads its configuration once): every output is silent, takes sounds, and the
// console says so once, with nothing of the libraries' own on standard error. And the abrupt end's close
// of the open devices, which finishes the wave backend's recording.
#include "platform/audiotoolbox/DefaultAudioOutput.h"

#include "platform/audiotoolbox/AudioDeviceWork.h"
#include "platform/audiotoolbox/AudioOutput.h"
#include "platform/audiotoolbox/AudioOutputOpener.h"
#include "platform/audiotoolbox/AudioOutputStart.h"
#include "platform/system/Console.h"
#include "tests/support/CaseName.h"
#include "tests/support/ChildTest.h"
#include "tests/support/ManualClock.h"
#include "tests/support/OpenerSettles.h"
#include "tests/support/SilentOutputChecks.h"
#include "tests/support/TempFolder.h"

#include <AL/alext.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using platform::DefaultAudioOutput;
using ::testing::AllOf;
using ::testing::ContainsRegex;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::EnvironmentChanges;

struct BrokenOutputCase {
    const char* name;
    // Extra settings, given the case's scratch folder (where the stale socket or the server lives).
    EnvironmentChanges (*settings)(const std::filesystem::path& folder);
    bool serverStalls; // a sound server that accepts and never answers holds OpenAL Soft's start up
};

void PrintTo(const BrokenOutputCase& c, std::ostream* os) {
    *os << c.name;
}

const BrokenOutputCase BrokenOutputCases[] = {
    {"StalePulseSocket",
     [](const std::filesystem::path& folder) {
         std::filesystem::create_directories(folder / "pulse");
         std::ofstream(folder / "pulse" / "native") << "not a socket";
         return EnvironmentChanges{};
     },
     false},
    {"AlsaWithoutASoundCard",
     [](const std::filesystem::path&) {
         return EnvironmentChanges{{"ALSOFT_DRIVERS", "alsa"}};
     },
     false},
    {"UnknownDriver",
     [](const std::filesystem::path&) {
         return EnvironmentChanges{{"ALSOFT_DRIVERS", "nosuchdriver"}};
     },
     false},
    {"SilentSoundServer",
     [](const std::filesystem::path& folder) {
         return EnvironmentChanges{{"ALSOFT_DRIVERS", "pulse"},
                                   {"PULSE_SERVER", "unix:" + (folder / "server").string()}};
     },
     true},
};

class BrokenOutputTest : public ::testing::TestWithParam<BrokenOutputCase> {};

TEST_P(BrokenOutputTest, EveryOutputIsSilentTakesSoundsAndTheConsoleSaysSoOnce) {
    if (std::string(GetParam().name) == "AlsaWithoutASoundCard" && std::filesystem::exists("/dev/snd")) {
        GTEST_SKIP() << "this machine has a sound card";
    }
    const testsupport::TempFolder folder;
    std::optional<testsupport::SilentServer> server;
    if (GetParam().serverStalls) {
        server.emplace((folder.Path() / "server").string());
    }
    // Nothing of the machine's or the user's own sound set-up reaches the child.
    EnvironmentChanges changes{{"ALSOFT_DRIVERS", std::nullopt},
                               {"ALSOFT_CONF", std::nullopt},
                               {"ALSOFT_LOGLEVEL", std::nullopt},
                               {"PULSE_SERVER", std::nullopt},
                               {"PULSE_RUNTIME_PATH", std::nullopt},
                               {"PIPEWIRE_REMOTE", std::nullopt},
                               {"XDG_RUNTIME_DIR", folder.Path().string()},
                               {"HOME", folder.Path().string()},
                               {"XDG_CONFIG_HOME", folder.Path().string()},
                               {"GADGET_SERVER_STALLS", GetParam().serverStalls ? "1" : "0"}};
    for (auto& change : GetParam().settings(folder.Path())) {
        changes.push_back(change);
    }
    const auto child = testsupport::RunChildTest("BrokenOutputChild.GoesSilent", changes);
    EXPECT_EQ(child.status, 0) << child.output;
    EXPECT_TRUE(child.Done()) << child.output;
    EXPECT_THAT(child.output, AllOf(Not(HasSubstr("AL lib")), Not(HasSubstr("ALSA lib"))));
}

INSTANTIATE_TEST_SUITE_P(Machines, BrokenOutputTest, ::testing::ValuesIn(BrokenOutputCases),
                         testsupport::CaseName());

TEST(BrokenOutputChild, GoesSilent) {
    ONLY_IN_A_CHILD_PROCESS();
    const bool stalls = testsupport::ChildSetting("GADGET_SERVER_STALLS") == "1";
    platform::AudioOutputOpener::UseForTests({}, testsupport::ShortOpenBound);
    platform::PrepareAudioOutput();
    std::vector<std::string> console;
    const platform::Console::Capture capture([&](const std::string& line) { console.push_back(line); });
    {
        // As the launch does it: the start's open, then the first sound and a later one.
        const platform::AudioOutputStart start;
        if (!stalls) {
            // However slow the machine: the failure is known before the first sound asks.
            ASSERT_OPENER_SETTLES("the start's open of the broken output");
        }
        const DefaultAudioOutput first = DefaultAudioOutput::Open();
        const DefaultAudioOutput second = DefaultAudioOutput::Open();
        for (const DefaultAudioOutput* output : {&first, &second}) {
            EXPECT_TRUE(output->IsSilent());
            EXPECT_EQ(output->Error(), DefaultAudioOutput::Failure::None);
            if (stalls) {
                // OpenAL Soft's own start waits for the server: no OpenAL call can be made yet.
                EXPECT_EQ(output->Context(), nullptr);
            } else {
                testsupport::ExpectSourcesPlayIn(*output);
            }
        }
        EXPECT_EQ(platform::AudioOutputOpener::InFlight(), stalls);
        EXPECT_EQ(platform::OpenAudioOutputDevices(), 0u);
    }
    // The line says why: the open still held up, which the sound waits for, or the step that failed with
    // OpenAL's error for it.
    if (stalls) {
        EXPECT_THAT(console,
                    ElementsAre(AllOf(HasSubstr("the default OpenAL output is not open yet ("),
                                      ContainsRegex("\\(it was still opening after [0-9]+ ms\\)"),
                                      HasSubstr("); the sound will start when its output is ready"))));
    } else {
        EXPECT_THAT(console, ElementsAre(AllOf(HasSubstr("the default OpenAL output cannot be opened ("),
                                               ContainsRegex("\\(alcOpenDevice gave no device: "
                                                             "ALC_(INVALID_[A-Z]+|OUT_OF_MEMORY), "),
                                               HasSubstr("); running without sound"))));
    }
    testsupport::ChildTestDone(stalls);
}

// The wave backend's header as its writer leaves it: the RIFF and data sizes are written when the device
// closes (until then they are placeholders).
bool RecordingIsComplete(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                          static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || u32(4) != bytes.size() - 8) {
        return false;
    }
    for (std::size_t at = 12; at + 8 <= bytes.size(); at += 8 + u32(at + 4)) {
        if (std::memcmp(&bytes[at], "data", 4) == 0) {
            return u32(at + 4) == bytes.size() - at - 8;
        }
    }
    return false;
}

TEST(CloseOpenAudioOutputsTest, FinishesTheRecordingOfAnOpenDeviceWhileAnOpenIsHeldUp) {
    const testsupport::TempFolder folder;
    const auto recording = folder.File("recording.wav");
    folder.Write("alsoft.conf", "drivers = wave\n[wave]\nfile = " + recording.string() + "\n");
    const auto child = testsupport::RunChildTest("CloseOpenAudioOutputsChild.ClosesTheOpenDevice",
                                                 {{"ALSOFT_CONF", folder.File("alsoft.conf").string()},
                                                  {"ALSOFT_DRIVERS", std::nullopt},
                                                  {"GADGET_RECORDING", recording.string()}});
    EXPECT_EQ(child.status, 0) << child.output;
    EXPECT_TRUE(child.Done()) << child.output;
    EXPECT_TRUE(RecordingIsComplete(recording));
}

// A real open held between the device's open and its context, on a thread of its own, as an abrupt end
// may find one.
class HeldSetUp {
public:
    HeldSetUp() {
        platform::PrepareAudioOutput();
        platform::SetDeviceOpenedHookForTests(Hold);
        opening = std::jthread([this] { output = DefaultAudioOutput::OpenDevice(); });
        std::unique_lock guard(lock);
        if (!changed.wait_for(guard, Bound, [] { return held; })) {
            ADD_FAILURE() << "the open never reached its device";
        }
    }
    ~HeldSetUp() {
        Release();
        Finish();
        platform::SetDeviceOpenedHookForTests(nullptr);
        platform::SetSetUpWaitHookForTests(nullptr);
        held = released = false;
    }
    HeldSetUp(const HeldSetUp&) = delete;
    HeldSetUp& operator=(const HeldSetUp&) = delete;

    static void Release() {
        {
            std::lock_guard guard(lock);
            released = true;
        }
        changed.notify_all();
    }
    DefaultAudioOutput& Finish() {
        if (opening.joinable()) {
            opening.join();
        }
        return output;
    }

private:
    static constexpr std::chrono::seconds Bound{60};
    static void Hold() {
        std::unique_lock guard(lock);
        held = true;
        changed.notify_all();
        if (!changed.wait_for(guard, Bound, [] { return released; })) {
            ADD_FAILURE() << "the held open was never let go on";
        }
    }
    static inline std::mutex lock;
    static inline std::condition_variable changed;
    static inline bool held = false;
    static inline bool released = false;
    DefaultAudioOutput output;
    std::jthread opening;
};

TEST(CloseOpenAudioOutputsTest, WaitsForADeviceBeingSetUpAndClosesItOnceWhole) {
    HeldSetUp setUp;
    static bool waited = false;
    waited = false;
    // The set-up goes on only once the abrupt end waits for it.
    platform::SetSetUpWaitHookForTests([] {
        waited = true;
        HeldSetUp::Release();
    });
    platform::CloseOpenAudioOutputs(std::chrono::minutes(1));
    EXPECT_TRUE(waited);
    HeldSetUp::Release();
    DefaultAudioOutput& output = setUp.Finish();
    EXPECT_EQ(platform::OpenAudioOutputDevices(), 0u);
    ASSERT_EQ(output.Error(), DefaultAudioOutput::Failure::None) << output.FailureText();
    // Its owner lets go of the dead output without closing it again.
    alcGetError(nullptr);
    output = DefaultAudioOutput();
    EXPECT_EQ(alcGetError(nullptr), ALC_NO_ERROR);
}

TEST(CloseOpenAudioOutputsTest, LeavesASetUpHeldPastItsWaitToItsWorker) {
    HeldSetUp setUp;
    platform::CloseOpenAudioOutputs(std::chrono::milliseconds(1));
    HeldSetUp::Release();
    DefaultAudioOutput& output = setUp.Finish();
    ASSERT_EQ(output.Error(), DefaultAudioOutput::Failure::None) << output.FailureText();
    ASSERT_NE(output.Context(), nullptr);
    testsupport::ExpectSourcesPlayIn(output);
    // Whole, it is among the devices an abrupt end closes.
    EXPECT_EQ(platform::OpenAudioOutputDevices(), 1u);
    output = DefaultAudioOutput();
    EXPECT_EQ(platform::OpenAudioOutputDevices(), 0u);
}

TEST(CloseOpenAudioOutputsTest, ClosesADeviceListedAndSetUpWhileTheListedOnesClose) {
    HeldSetUp setUp;
    static HeldSetUp* held = nullptr;
    held = &setUp;
    // Between the first closes and the look for set-ups, the set-up ends, its device listed.
    platform::SetListedClosedHookForTests([] {
        HeldSetUp::Release();
        held->Finish();
    });
    platform::CloseOpenAudioOutputs(std::chrono::minutes(1));
    platform::SetListedClosedHookForTests(nullptr);
    DefaultAudioOutput& output = setUp.Finish();
    ASSERT_EQ(output.Error(), DefaultAudioOutput::Failure::None) << output.FailureText();
    EXPECT_EQ(platform::OpenAudioOutputDevices(), 0u) << "the device set up meanwhile was left open";
    output = DefaultAudioOutput();
}

// Waits for the device jobs posted so far, within a bound far above any machine's time.
bool DeviceJobsDone() {
    return platform::AudioDeviceWork::WaitUntilIdle(std::chrono::steady_clock::now() +
                                                    std::chrono::seconds(60));
}

// The clocks of outputs that should stand stand still while a device of OpenAL's own, which the platform
// does not hold, mixes a tenth of a second: many mixing periods.
void ExpectStill(std::initializer_list<const DefaultAudioOutput*> outputs) {
    ALCdevice* reference = alcOpenDevice(nullptr);
    ASSERT_NE(reference, nullptr);
    ALCcontext* referenceContext = alcCreateContext(reference, nullptr);
    ASSERT_NE(referenceContext, nullptr);
    std::vector<ALCint64SOFT> before;
    for (const DefaultAudioOutput* output : outputs) {
        before.push_back(testsupport::DeviceClock(output->Device()));
    }
    EXPECT_TRUE(testsupport::ClockPasses(reference, testsupport::DeviceClock(reference) + 100'000'000));
    auto at = before.begin();
    for (const DefaultAudioOutput* output : outputs) {
        EXPECT_EQ(testsupport::DeviceClock(output->Device()), *at++) << "an idle or paused output mixed";
    }
    alcDestroyContext(referenceContext);
    alcCloseDevice(reference);
}

bool Mixes(const DefaultAudioOutput& output) {
    return testsupport::ClockPasses(output.Device(), testsupport::DeviceClock(output.Device()));
}

TEST(AudioOutputsPausedTest, PausedDevicesStopMixingAndOneOpenedMeanwhileFollows) {
    platform::PrepareAudioOutput();
    DefaultAudioOutput playing = DefaultAudioOutput::OpenDevice();
    ASSERT_NE(playing.Context(), nullptr) << playing.FailureText();
    ASSERT_TRUE(Mixes(playing)) << "the device never mixed";

    platform::SetAudioOutputsPaused(true);
    DefaultAudioOutput opened = DefaultAudioOutput::OpenDevice();
    ASSERT_NE(opened.Context(), nullptr) << opened.FailureText();
    ASSERT_TRUE(DeviceJobsDone());
    ExpectStill({&playing, &opened});

    platform::SetAudioOutputsPaused(false);
    EXPECT_TRUE(Mixes(playing));
    EXPECT_TRUE(Mixes(opened));
}

TEST(AudioOutputsPausedTest, AReturnWhileASetUpEndsInTheBackgroundLeavesItsDeviceMixing) {
    platform::PrepareAudioOutput();
    platform::SetAudioOutputsPaused(true);
    ASSERT_TRUE(DeviceJobsDone());
    // The return comes on another thread once the set-up has listed its device, before the set-up ends.
    static std::mutex lock;
    static std::condition_variable changed;
    static bool listed = false;
    static bool returned = false;
    listed = returned = false;
    platform::SetDeviceListedHookForTests([] {
        std::unique_lock guard(lock);
        listed = true;
        changed.notify_all();
        if (!changed.wait_for(guard, std::chrono::seconds(60), [] { return returned; })) {
            ADD_FAILURE() << "the return never came";
        }
    });
    DefaultAudioOutput output;
    std::jthread opening([&] { output = DefaultAudioOutput::OpenDevice(); });
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(60), [] { return listed; }));
    }
    platform::SetAudioOutputsPaused(false);
    {
        std::lock_guard guard(lock);
        returned = true;
    }
    changed.notify_all();
    opening.join();
    platform::SetDeviceListedHookForTests(nullptr);
    ASSERT_NE(output.Context(), nullptr) << output.FailureText();
    ASSERT_TRUE(DeviceJobsDone());
    EXPECT_TRUE(testsupport::ClockPasses(output.Device(), testsupport::DeviceClock(output.Device())))
        << "the device stayed paused";
}

TEST(IdleOutputTest, AnOutputWhoseSoundPlaysNothingStopsMixingAfterItsTimeAndMixesAgainWhenItPlays) {
    testsupport::ManualClock clock;
    platform::PrepareAudioOutput();
    DefaultAudioOutput output = DefaultAudioOutput::OpenDevice();
    ASSERT_NE(output.Context(), nullptr) << output.FailureText();
    DefaultAudioOutput other = DefaultAudioOutput::OpenDevice();
    ASSERT_NE(other.Context(), nullptr) << other.FailureText();

    output.SetSounding(false);
    clock.Advance(platform::IdleMixingSeconds - 0.1);
    ASSERT_TRUE(DeviceJobsDone());
    EXPECT_TRUE(Mixes(output)) << "stopped before its time";
    // Moved, as a sound's output is on its way to the sound: the count goes on.
    DefaultAudioOutput moved = std::move(output);
    clock.Advance(0.2);
    ASSERT_TRUE(DeviceJobsDone());
    ExpectStill({&moved});
    EXPECT_TRUE(Mixes(other)) << "another output, whose sound was never idle, stopped";

    moved.SetSounding(true);
    ASSERT_TRUE(DeviceJobsDone());
    EXPECT_TRUE(Mixes(moved));

    // A sound that plays again within its time cancels the count; one that stops again starts it anew.
    moved.SetSounding(false);
    clock.Advance(platform::IdleMixingSeconds / 2);
    moved.SetSounding(true);
    moved.SetSounding(false);
    clock.Advance(platform::IdleMixingSeconds * 3 / 4);
    ASSERT_TRUE(DeviceJobsDone());
    EXPECT_TRUE(Mixes(moved)) << "a count that the sound cancelled went on";
    clock.Advance(platform::IdleMixingSeconds / 2);
    ASSERT_TRUE(DeviceJobsDone());
    ExpectStill({&moved});
}

TEST(IdleOutputTest, AReturnFromTheBackgroundLeavesAnIdleOutputStillAndItsSoundWakesIt) {
    testsupport::ManualClock clock;
    platform::PrepareAudioOutput();
    DefaultAudioOutput idle = DefaultAudioOutput::OpenDevice();
    ASSERT_NE(idle.Context(), nullptr) << idle.FailureText();
    DefaultAudioOutput playing = DefaultAudioOutput::OpenDevice();
    ASSERT_NE(playing.Context(), nullptr) << playing.FailureText();
    playing.SetSounding(true);
    idle.SetSounding(false);
    platform::SetAudioOutputsPaused(true);
    clock.Advance(platform::IdleMixingSeconds + 0.1);
    ASSERT_TRUE(DeviceJobsDone());
    ExpectStill({&idle, &playing});

    platform::SetAudioOutputsPaused(false);
    ASSERT_TRUE(DeviceJobsDone());
    EXPECT_TRUE(Mixes(playing));
    ExpectStill({&idle});

    // Its sound plays in the background: it stays paused until the return.
    platform::SetAudioOutputsPaused(true);
    idle.SetSounding(true);
    ASSERT_TRUE(DeviceJobsDone());
    ExpectStill({&idle});
    platform::SetAudioOutputsPaused(false);
    ASSERT_TRUE(DeviceJobsDone());
    EXPECT_TRUE(Mixes(idle));
}

TEST(AudioOutputsPausedTest, ARecordingStaysWholeThroughThePause) {
    const testsupport::TempFolder folder;
    const auto recording = folder.File("recording.wav");
    folder.Write("alsoft.conf", "drivers = wave\n[wave]\nfile = " + recording.string() + "\n");
    const auto child = testsupport::RunChildTest(
        "AudioOutputsPausedChild.PausesAndResumesARecording",
        {{"ALSOFT_CONF", folder.File("alsoft.conf").string()}, {"ALSOFT_DRIVERS", std::nullopt}});
    EXPECT_EQ(child.status, 0) << child.output;
    EXPECT_TRUE(child.Done()) << child.output;
    EXPECT_TRUE(RecordingIsComplete(recording));
}

TEST(AudioOutputsPausedChild, PausesAndResumesARecording) {
    ONLY_IN_A_CHILD_PROCESS();
    platform::PrepareAudioOutput();
    DefaultAudioOutput output = DefaultAudioOutput::OpenDevice();
    ASSERT_NE(output.Context(), nullptr) << output.FailureText();
    ASSERT_TRUE(testsupport::ClockPasses(output.Device(), testsupport::DeviceClock(output.Device())));
    platform::SetAudioOutputsPaused(true);
    platform::SetAudioOutputsPaused(false);
    ASSERT_TRUE(testsupport::ClockPasses(output.Device(), testsupport::DeviceClock(output.Device())));
    output = DefaultAudioOutput();
    testsupport::ChildTestDone(false);
}

TEST(CloseOpenAudioOutputsChild, ClosesTheOpenDevice) {
    ONLY_IN_A_CHILD_PROCESS();
    const std::filesystem::path recording = testsupport::ChildSetting("GADGET_RECORDING");
    platform::PrepareAudioOutput();
    // However slow the machine: the device is open before it is asked for.
    platform::AudioOutputOpener::Begin();
    ASSERT_OPENER_SETTLES("the open of the recorded device");
    DefaultAudioOutput output = DefaultAudioOutput::Open();
    ASSERT_FALSE(output.IsSilent());
    // Current on this thread only, as a sound's context is: the thread's hold on it must not keep the
    // device, and so its recording, from being finished.
    ASSERT_TRUE(output.MakeCurrentOnThisThread());

    // An open held up on a worker, as a silent sound server holds one.
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    platform::AudioOutputOpener::UseForTests(
        [&] {
            std::unique_lock guard(lock);
            changed.wait(guard, [&] { return released; });
            return DefaultAudioOutput();
        },
        testsupport::ShortOpenBound);
    std::vector<std::string> console;
    const platform::Console::Capture capture([&](const std::string& line) { console.push_back(line); });
    const DefaultAudioOutput held = DefaultAudioOutput::Open();
    EXPECT_TRUE(held.IsSilent());
    ASSERT_TRUE(platform::AudioOutputOpener::InFlight());
    EXPECT_FALSE(RecordingIsComplete(recording));

    platform::CloseOpenAudioOutputs();
    EXPECT_EQ(platform::OpenAudioOutputDevices(), 0u);
    EXPECT_TRUE(RecordingIsComplete(recording));
    // Its owner lets go of the dead output without closing it again (OpenAL would answer that with an
    // invalid-device or invalid-context error).
    alcGetError(nullptr);
    output = DefaultAudioOutput();
    EXPECT_EQ(alcGetError(nullptr), ALC_NO_ERROR);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);

    {
        std::lock_guard guard(lock);
        released = true;
    }
    changed.notify_all();
    ASSERT_OPENER_SETTLES("the held-up open, released");
    platform::AudioOutputOpener::UseForTests({});
    testsupport::ChildTestDone(false);
}

} // namespace
