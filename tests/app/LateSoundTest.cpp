// A sound whose device is still opening after the short bound: it plays on a silent output meanwhile, then
// moves to the device on the main thread when it arrives, with the state it was given meanwhile, and
// sounds. The open is held behind a gate the test opens, so that no check depends on the machine's speed;
// the device is a real one of OpenAL Soft's null backend, which mixes in real time.
#include "app/OpenALSound.h"

#include "platform/audiotoolbox/AudioDeviceWork.h"
#include "platform/audiotoolbox/AudioOutput.h"
#include "platform/audiotoolbox/AudioOutputOpener.h"
#include "platform/audiotoolbox/DefaultAudioOutput.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/system/Console.h"
#include "tests/app/SoundOutputWatch.h"
#include "tests/support/CafBuilder.h"
#include "tests/support/CaseName.h"
#include "tests/support/Gate.h"
#include "tests/support/OpenerSettles.h"
#include "tests/support/SilentOutputChecks.h"
#include "tests/support/TempFolder.h"

#include <AL/alext.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using kelvane::OpenALSound;
using platform::DefaultAudioOutput;
namespace Opener = platform::AudioOutputOpener;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Far above what any machine takes for what is waited for; only a fault reaches it.
constexpr auto EventBound = 60s;

// The device of the context current on this thread: the sound's.
ALCdevice* SoundDevice() {
    ALCcontext* context = alcGetCurrentContext();
    return context != nullptr ? alcGetContextsDevice(context) : nullptr;
}

ALint SourceInt(const OpenALSound& sound, ALenum parameter) {
    ALint value = -1;
    alGetSourcei(sound.Source(), parameter, &value);
    return value;
}

float SourceFloat(const OpenALSound& sound, ALenum parameter) {
    ALfloat value = -1;
    alGetSourcef(sound.Source(), parameter, &value);
    return value;
}

// The sound's source plays through its device: its offset moves on within the bound.
bool Mixes(const OpenALSound& sound) {
    const ALint first = SourceInt(sound, AL_SAMPLE_OFFSET);
    const auto deadline = std::chrono::steady_clock::now() + EventBound;
    while (SourceInt(sound, AL_SAMPLE_OFFSET) == first) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class LateSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::ExpectSilentSound();
        setenv("ALSOFT_DRIVERS", "null", 1);
        platform::PrepareAudioOutput();
        platform::NSRunLoop::MainRunLoop()->ClaimMainThread();
        // OpenAL Soft started, as the opener's worker starts it before its first open.
        { const DefaultAudioOutput started = DefaultAudioOutput::OpenSilent(); }
        ASSERT_TRUE(platform::AudioDeviceWork::WaitUntilIdle(std::chrono::steady_clock::now() + EventBound));
        Opener::UseForTests(
            [this] {
                gate.Pass();
                return failing ? DefaultAudioOutput() : DefaultAudioOutput::OpenDevice();
            },
            testsupport::ShortOpenBound);
        testsupport::CafBuilder().Desc(44100, 1, 16).Data(samples).WriteTo(folder.File("tone.caf"));
        path = folder.File("tone.caf").string();
        gate.Shut();
    }
    void TearDown() override {
        gate.Open();
        platform::AudioDeviceWork::BeforeEachJobForTests({});
        jobs.Open();
        ASSERT_OPENER_SETTLES("the test's open, its gate opened");
        Opener::Discard();
        Opener::UseForTests({});
        ASSERT_TRUE(platform::AudioDeviceWork::WaitUntilIdle(std::chrono::steady_clock::now() + EventBound));
        platform::NSRunLoop::MainRunLoop()->Reset();
        platform::SetAudioOutputsPaused(false);
    }

    // Runs the main run loop's passes until the sound no longer waits for its output, within the bound.
    ::testing::AssertionResult StopsWaitingForItsOutput(const OpenALSound& sound) {
        const auto deadline = std::chrono::steady_clock::now() + EventBound;
        while (sound.WaitsForItsOutput()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return ::testing::AssertionFailure()
                       << "the sound still waits for its output: the hand-over never came";
            }
            platform::NSRunLoop::MainRunLoop()->RunPass(platform::NSDefaultRunLoopMode);
            std::this_thread::sleep_for(1ms);
        }
        return ::testing::AssertionSuccess();
    }

    // Holds every device job until `jobs` opens, and posts one: a sound taken meanwhile gets no OpenAL.
    void HoldADeviceJob() {
        jobs.Shut();
        platform::AudioDeviceWork::BeforeEachJobForTests([this] { jobs.Pass(); });
        platform::AudioDeviceWork::Post([] {});
    }

    const std::vector<std::uint8_t> samples = testsupport::CafBuilder::Sine16(441, 44100, 4410);
    testsupport::TempFolder folder;
    std::string path;
    testsupport::Gate gate;
    testsupport::Gate jobs;
    std::atomic<bool> failing{false}; // the open held up gives no device in the end
};

struct LateCase {
    const char* name;
    bool withoutOpenAL; // a device job runs when the sound is made: it stands in with no OpenAL objects
    bool playing;       // what its layer left it at when the device arrives
    float pitch;
};

void PrintTo(const LateCase& c, std::ostream* os) {
    *os << c.name;
}

class LateSoundStateTest : public LateSoundTest, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateSoundStateTest, TakesItsDeviceWithTheStateItWasGivenMeanwhileAndSounds) {
    const LateCase& c = GetParam();
    std::vector<std::string> console;
    const platform::Console::Capture capture([&](const std::string& line) { console.push_back(line); });
    if (c.withoutOpenAL) {
        HoldADeviceJob();
    }
    OpenALSound sound(path);
    ASSERT_TRUE(sound.WaitsForItsOutput());
    EXPECT_EQ(sound.Source() == 0, c.withoutOpenAL);
    sound.SetLooping(true);
    // As the layer does it: a touch begins high, plays, moves, and perhaps ends.
    sound.SetPitch(1.1f);
    sound.Play();
    sound.SetPitch(c.pitch);
    if (sound.Source() != 0) {
        alSourcef(sound.Source(), AL_GAIN, 0.5f);
    }
    if (!c.playing) {
        sound.Stop();
    }
    jobs.Open();
    gate.Open();
    ASSERT_TRUE(StopsWaitingForItsOutput(sound));

    ASSERT_NE(sound.Source(), 0u);
    EXPECT_EQ(platform::OpenAudioOutputDevices(), 1u) << "the sound is not on the real device";
    EXPECT_EQ(SourceInt(sound, AL_SOURCE_STATE) == AL_PLAYING, c.playing);
    EXPECT_EQ(SourceFloat(sound, AL_PITCH), c.pitch);
    EXPECT_EQ(SourceFloat(sound, AL_GAIN), c.withoutOpenAL ? 1.0f : 0.5f);
    EXPECT_EQ(SourceInt(sound, AL_LOOPING), AL_TRUE);
    ALint size = 0;
    alGetBufferi(static_cast<ALuint>(SourceInt(sound, AL_BUFFER)), AL_SIZE, &size);
    EXPECT_EQ(size, static_cast<ALint>(samples.size())) << "the samples did not reach the device";
    if (c.playing) {
        EXPECT_TRUE(Mixes(sound)) << "the sound does not play on its device";
    }
    // From then on it is the sound it always was.
    sound.Play();
    EXPECT_EQ(SourceInt(sound, AL_SOURCE_STATE), AL_PLAYING);
    sound.SetPitch(1.5f);
    EXPECT_EQ(SourceFloat(sound, AL_PITCH), 1.5f);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_THAT(console, ElementsAre(AllOf(HasSubstr("the default OpenAL output is not open yet"),
                                           HasSubstr("the sound will start when its output is ready"))));
    sound.Dispose();
    EXPECT_EQ(kelvane::OpenALSource::OpenCount(), 0);
    EXPECT_EQ(kelvane::OpenALBuffer::OpenCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LateSoundStateTest,
                         ::testing::Values(LateCase{"PlayingOnASilentOutput", false, true, 1.25f},
                                           LateCase{"StoppedOnASilentOutput", false, false, 1.4f},
                                           LateCase{"PlayingWithoutOpenAL", true, true, 1.25f},
                                           LateCase{"StoppedWithoutOpenAL", true, false, 1.4f}),
                         testsupport::CaseName());

TEST_F(LateSoundTest, ADeviceArrivingInTheBackgroundComesUpPausedAndSoundsOnTheReturn) {
    platform::SetAudioOutputsPaused(true);
    OpenALSound sound(path);
    ASSERT_TRUE(sound.WaitsForItsOutput());
    sound.SetLooping(true);
    sound.SetPitch(1.25f);
    sound.Play();
    gate.Open();
    ASSERT_TRUE(StopsWaitingForItsOutput(sound));
    ALCdevice* device = SoundDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(SourceInt(sound, AL_SOURCE_STATE), AL_PLAYING);

    // The measure of time passing: a device of OpenAL's own, which the platform does not hold.
    ALCdevice* reference = alcOpenDevice(nullptr);
    ASSERT_NE(reference, nullptr);
    ALCcontext* referenceContext = alcCreateContext(reference, nullptr);
    ASSERT_NE(referenceContext, nullptr);
    const ALCint64SOFT standing = testsupport::DeviceClock(device);
    EXPECT_TRUE(testsupport::ClockPasses(reference, testsupport::DeviceClock(reference) + 100'000'000));
    EXPECT_EQ(testsupport::DeviceClock(device), standing) << "the device mixes in the background";

    platform::SetAudioOutputsPaused(false);
    EXPECT_TRUE(testsupport::ClockPasses(device, standing)) << "the device stayed paused after the return";
    EXPECT_TRUE(Mixes(sound));
    EXPECT_EQ(SourceFloat(sound, AL_PITCH), 1.25f);
    sound.Dispose();
    alcDestroyContext(referenceContext);
    alcCloseDevice(reference);
}

TEST_F(LateSoundTest, AnOpenThatFailsInTheEndLeavesTheSoundSilentAndSaysSo) {
    std::vector<std::string> console;
    const platform::Console::Capture capture([&](const std::string& line) { console.push_back(line); });
    failing = true;
    OpenALSound sound(path);
    ASSERT_TRUE(sound.WaitsForItsOutput());
    sound.SetLooping(true);
    sound.Play();
    gate.Open();
    ASSERT_TRUE(StopsWaitingForItsOutput(sound));
    // Still the silent source, which takes what it is given, and no device of the platform's.
    EXPECT_EQ(SourceInt(sound, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(platform::OpenAudioOutputDevices(), 0u);
    EXPECT_THAT(
        console,
        ElementsAre(HasSubstr("the sound will start when its output is ready"),
                    "DefaultAudioOutput: the default OpenAL output cannot be opened (the open gave no "
                    "device); running without sound"));
    sound.Dispose();
}

struct DisposedCase {
    const char* name;
    bool nextSound; // a next sound is made (a variant switch); else the run ends
};

void PrintTo(const DisposedCase& c, std::ostream* os) {
    *os << c.name;
}

class LateSoundDisposedTest : public LateSoundTest, public ::testing::WithParamInterface<DisposedCase> {};

TEST_P(LateSoundDisposedTest, ADeviceArrivingAfterItsSoundWentGoesToTheNextOrClosesOnTheDeviceWorker) {
    auto sound = std::make_unique<OpenALSound>(path);
    ASSERT_TRUE(sound->WaitsForItsOutput());
    sound->SetLooping(true);
    sound->Play();
    sound->Dispose();
    // Gone whole, so that a hand-over that still reached it would touch freed memory.
    sound.reset();
    gate.Open();
    ASSERT_OPENER_SETTLES("the late open, its gate opened");
    // Whatever the open sent the main thread has run.
    for (auto* loop = platform::NSRunLoop::MainRunLoop().get(); loop->HasPendingWork();) {
        loop->RunPass(platform::NSDefaultRunLoopMode);
    }
    ASSERT_EQ(platform::OpenAudioOutputDevices(), 1u) << "the device that arrived is not held";
    if (GetParam().nextSound) {
        OpenALSound next(path);
        EXPECT_FALSE(next.WaitsForItsOutput()) << "the next sound did not take the device that arrived";
        next.SetLooping(true);
        next.Play();
        EXPECT_TRUE(Mixes(next));
        next.Dispose();
    } else {
        Opener::Discard();
    }
    ASSERT_TRUE(platform::AudioDeviceWork::WaitUntilIdle(std::chrono::steady_clock::now() + EventBound));
    EXPECT_EQ(platform::OpenAudioOutputDevices(), 0u) << "the device was left open";
}

INSTANTIATE_TEST_SUITE_P(Cases, LateSoundDisposedTest,
                         ::testing::Values(DisposedCase{"NextSoundTakesIt", true},
                                           DisposedCase{"RunEnds", false}),
                         testsupport::CaseName());

} // namespace
