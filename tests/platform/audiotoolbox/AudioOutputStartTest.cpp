// The launch's start and the opener behind it: the first open takes the started output, a second start is
// refused while one lives, an untaken output is closed at the start's end; an open that is held up is
// waited for at most the bound, started only once, and kept for the next taker when it arrives late.
// The worker's open hands over real outputs the test opened beforehand, behind a gate the test opens, so
// that no check depends on how fast the machine is: takers wait for an open through the open gate as long
// as it takes, and the wait for one held up at the shut gate is measured against a short bound.
#include "platform/audiotoolbox/AudioOutputStart.h"

#include "platform/audiotoolbox/AudioOutput.h"
#include "platform/audiotoolbox/AudioOutputOpener.h"
#include "platform/system/Console.h"
#include "platform/system/Errors.h"
#include "tests/support/Gate.h"
#include "tests/support/OpenerSettles.h"
#include "tests/support/SilentOutputChecks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace {

using platform::AudioOutputStart;
using platform::DefaultAudioOutput;
namespace Opener = platform::AudioOutputOpener;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// Takers of an open the gate lets through wait for it, however slow the machine; the bound only keeps a
// broken test from hanging.
constexpr std::chrono::milliseconds PatientBound = 60s;

class AudioOutputStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::PrepareAudioOutput();
        for (DefaultAudioOutput& output : opened) {
            output = DefaultAudioOutput::OpenDevice();
            ASSERT_NE(output.Context(), nullptr);
        }
        UseBound(PatientBound);
    }
    void TearDown() override {
        gate.Open();
        ASSERT_OPENER_SETTLES("the test's last open, its gate opened");
        Opener::UseForTests({});
        for (DefaultAudioOutput& output : opened) {
            output = DefaultAudioOutput();
        }
        EXPECT_EQ(platform::OpenAudioOutputDevices(), 0u);
    }

    // The worker's open, waited for at most `bound`: it takes the next output opened beforehand once the
    // gate is open.
    void UseBound(std::chrono::milliseconds bound) {
        Opener::UseForTests(
            [this] {
                const int open = opens++;
                gate.Pass();
                return failing ? DefaultAudioOutput() : std::move(opened[open]);
            },
            bound);
    }

    static void ExpectSilentButPlayable(const DefaultAudioOutput& output) {
        EXPECT_TRUE(output.IsSilent());
        testsupport::ExpectSourcesPlayIn(output);
    }

    DefaultAudioOutput opened[2];
    std::atomic<int> opens{0};
    testsupport::Gate gate;
    bool failing = false;
    std::vector<std::string> console;
    platform::Console::Capture capture{[this](const std::string& line) { console.push_back(line); }};
};

TEST_F(AudioOutputStartTest, TheFirstOpenTakesTheStartsOutputAndLaterOnesOpenTheirOwn) {
    const AudioOutputStart start;
    DefaultAudioOutput first;
    // Taken on another thread, as the toy's first sound does it on the main thread.
    std::thread taker([&] { first = DefaultAudioOutput::Open(); });
    taker.join();
    EXPECT_EQ(opens, 1);
    EXPECT_FALSE(first.IsSilent());
    EXPECT_EQ(first.Error(), DefaultAudioOutput::Failure::None);
    EXPECT_NE(first.Device(), nullptr);
    EXPECT_NE(first.Context(), nullptr);

    const DefaultAudioOutput second = DefaultAudioOutput::Open();
    EXPECT_EQ(opens, 2);
    EXPECT_FALSE(second.IsSilent());
    EXPECT_NE(second.Context(), nullptr);
    EXPECT_NE(second.Device(), first.Device());
    EXPECT_EQ(platform::OpenAudioOutputDevices(), 2u);
    EXPECT_THAT(console, IsEmpty());
}

TEST_F(AudioOutputStartTest, OneStartAtATimeAndItsEndClosesAnUntakenOutput) {
    {
        const AudioOutputStart start;
        EXPECT_THROW(AudioOutputStart second, platform::InvalidOperationException);
        ASSERT_OPENER_SETTLES("the start's open");
        EXPECT_EQ(opens, 1);
        // Nobody takes this start's output: its end closes it.
    }
    EXPECT_EQ(platform::OpenAudioOutputDevices(), 1u) << "only the output the worker never handed over";
    // A new start after the last one ended is allowed, and hands over its own output.
    const AudioOutputStart again;
    const DefaultAudioOutput output = DefaultAudioOutput::Open();
    EXPECT_EQ(opens, 2);
    EXPECT_FALSE(output.IsSilent());
    EXPECT_NE(output.Context(), nullptr);
}

TEST_F(AudioOutputStartTest, AnOpenHeldUpIsWaitedForOnceStartedOnceAndKeptWhenItArrives) {
    // A short bound, so that the test waits little; the cap is far beyond what a loaded machine adds to
    // a wait of that bound, and far below a wait of a minute or of the bound taken as seconds.
    constexpr std::chrono::milliseconds Bound = 50ms;
    constexpr std::chrono::milliseconds Cap = 15s;
    UseBound(Bound);
    gate.Shut();
    // The wait ends where the taker gives up and says so, before it makes the silent output, whose time
    // is not the wait's.
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> said;
    const platform::Console::Capture timing([&](const std::string& line) {
        said = said.value_or(Clock::now());
        console.push_back(line);
    });
    const auto start = Clock::now();
    const DefaultAudioOutput first = DefaultAudioOutput::Open();
    ASSERT_TRUE(said) << "the taker did not say it gave up";
    EXPECT_GE(*said - start, Bound) << "the open in flight was not waited for its whole bound";
    EXPECT_LT(*said - start, Cap) << "the open in flight was waited for far longer than its bound";
    ExpectSilentButPlayable(first);
    EXPECT_TRUE(Opener::InFlight());
    ASSERT_EQ(Opener::TakerWaitsForTests(), 1);
    // The open in flight has kept one taker waiting its whole bound: the next does not wait for it at all,
    // and no second open begins beside it.
    const DefaultAudioOutput second = DefaultAudioOutput::Open();
    EXPECT_EQ(Opener::TakerWaitsForTests(), 1) << "the next taker waited for the open in flight again";
    ExpectSilentButPlayable(second);
    EXPECT_EQ(opens, 1);
    ASSERT_THAT(console, ElementsAre(HasSubstr("it was still opening after 50 ms")));
    EXPECT_THAT(console[0], HasSubstr("the default OpenAL output is not open yet"));
    EXPECT_THAT(console[0], HasSubstr("the sound will start when its output is ready"));
    EXPECT_TRUE(first.IsLate());
    EXPECT_TRUE(second.IsLate());

    gate.Open();
    ASSERT_OPENER_SETTLES("the open held up, its gate opened");
    const DefaultAudioOutput late = DefaultAudioOutput::Open();
    EXPECT_FALSE(late.IsSilent());
    EXPECT_NE(late.Context(), nullptr);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(console.size(), 1u);
}

TEST_F(AudioOutputStartTest, AStartThatEndsWhileItsOpenIsHeldUpLeavesItAndItsOutputIsClosed) {
    gate.Shut();
    { const AudioOutputStart start; }
    EXPECT_TRUE(Opener::InFlight()) << "the start's end waited for its worker";
    gate.Open();
    ASSERT_OPENER_SETTLES("the ended start's open, its gate opened");
    EXPECT_EQ(platform::OpenAudioOutputDevices(), 1u) << "the late output was not closed";
    // Nothing was kept: the next open is a fresh one.
    const DefaultAudioOutput output = DefaultAudioOutput::Open();
    EXPECT_FALSE(output.IsSilent());
    EXPECT_EQ(opens, 2);
}

TEST_F(AudioOutputStartTest, AFailedOpenMakesEveryLaterOutputSilentWithoutTryingAgain) {
    failing = true;
    const DefaultAudioOutput first = DefaultAudioOutput::Open();
    ExpectSilentButPlayable(first);
    const DefaultAudioOutput second = DefaultAudioOutput::Open();
    ExpectSilentButPlayable(second);
    EXPECT_EQ(opens, 1);
    EXPECT_FALSE(Opener::InFlight());
    EXPECT_THAT(console, ElementsAre("DefaultAudioOutput: the default OpenAL output cannot be opened (the "
                                     "open gave no device); running without sound"));
}

TEST_F(AudioOutputStartTest, AWorkerThatCannotStartGivesSilenceAndOneLineNamingWhy) {
    Opener::FailWorkerStartsForTests();
    EXPECT_NO_THROW({ const AudioOutputStart start; });
    EXPECT_FALSE(Opener::InFlight());
    const DefaultAudioOutput first = DefaultAudioOutput::Open();
    ExpectSilentButPlayable(first);
    const DefaultAudioOutput second = DefaultAudioOutput::Open();
    ExpectSilentButPlayable(second);
    EXPECT_EQ(opens, 0);
    const std::string why = std::make_error_code(std::errc::resource_unavailable_try_again).message();
    EXPECT_THAT(console, ElementsAre("DefaultAudioOutput: the default OpenAL output cannot be opened (its "
                                     "worker could not start: " +
                                     why + "); running without sound"));
}

TEST_F(AudioOutputStartTest, ADiscardWhileTheWorkerClosesADiscardedOutputLeavesTheNextOpenKept) {
    Opener::BeforeClosingDiscardedForTests([] { Opener::Discard(); });
    gate.Shut();
    Opener::Begin();
    // The end of a run: the open in flight is to close its output when it arrives.
    Opener::Discard();
    gate.Open();
    ASSERT_OPENER_SETTLES("the discarded open, its gate opened");
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(platform::OpenAudioOutputDevices(), 1u) << "the discarded output was not closed";

    // The next open is a fresh one, and kept for its taker.
    const DefaultAudioOutput output = DefaultAudioOutput::Open();
    EXPECT_EQ(opens, 2);
    EXPECT_FALSE(output.IsSilent());
    EXPECT_NE(output.Context(), nullptr);
    EXPECT_THAT(console, IsEmpty());
}

} // namespace
