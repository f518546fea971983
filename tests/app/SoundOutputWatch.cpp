// A listener on every test of the app's program: before each, the opener hands out outputs opened on the
// caller and tells it of each, and the console's lines pass through it to standard error; after each, it
// fails the test that went silent without saying it would.
#include "tests/app/SoundOutputWatch.h"

#include "platform/audiotoolbox/AudioOutputOpener.h"
#include "platform/audiotoolbox/DefaultAudioOutput.h"
#include "platform/system/Console.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

namespace apptest {

namespace {

// Said of an output silent for good and of one still opening alike.
constexpr const char* FallbackLine = "DefaultAudioOutput: the default OpenAL output ";

class SoundOutputWatch : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        silentOutputs = 0;
        silenceExpected = false;
        {
            std::lock_guard guard(lock);
            fallbackSaid.reset();
        }
        platform::AudioOutputOpener::OpenOnTheCallerForTests(
            [this](const platform::DefaultAudioOutput& output) {
                if (output.IsSilent() || output.Error() != platform::DefaultAudioOutput::Failure::None) {
                    ++silentOutputs;
                }
            });
        // A test that captures the console itself sees its own lines; the outputs are watched all the same.
        capture.emplace([this](const std::string& line) {
            if (line.find(FallbackLine) != std::string::npos) {
                std::lock_guard guard(lock);
                fallbackSaid = fallbackSaid.value_or(line);
            }
            // As the console writes when nothing captures it (it holds its own lock while it calls this).
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fputc('\n', stderr);
            std::fflush(stderr);
        });
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        capture.reset();
        if (silenceExpected) {
            return;
        }
        EXPECT_EQ(silentOutputs.load(), 0)
            << "sounds of this test got silent outputs, as the toy's sounds do when no output can be opened; "
               "a test about silence says so with apptest::ExpectSilentSound()";
        std::lock_guard guard(lock);
        EXPECT_FALSE(fallbackSaid.has_value())
            << "the console said the toy runs without sound: " << fallbackSaid.value_or("");
    }

    static inline std::atomic<bool> silenceExpected{false};

private:
    std::atomic<int> silentOutputs{0};
    std::mutex lock;
    std::optional<std::string> fallbackSaid;
    std::optional<platform::Console::Capture> capture;
};

// Appended after the default printer, so that it hears of a test's end before the printer does: its failures
// count and are printed.
const bool watching = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SoundOutputWatch);
    return true;
}();

} // namespace

void ExpectSilentSound() {
    SoundOutputWatch::silenceExpected = true;
}

} // namespace apptest
