// The hand-over of the output opened on a worker: the first taker gets it once, a second start is
// refused while one lives, and without a start there is nothing to take.
#include "platform/audiotoolbox/AudioOutputStart.h"

#include "platform/audiotoolbox/AudioOutput.h"
#include "platform/system/Errors.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using platform::AudioOutputStart;
using platform::DefaultAudioOutput;

TEST(AudioOutputStartTest, TheFirstTakerGetsTheWorkersOutputOnce) {
    platform::PrepareAudioOutput();
    std::optional<DefaultAudioOutput> output;
    {
        const AudioOutputStart start;
        // Taken from another thread, as the toy's first sound does it on the main thread.
        std::thread taker([&] { output = AudioOutputStart::Take(); });
        taker.join();
        EXPECT_FALSE(AudioOutputStart::Take().has_value());
    }
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(output->Error(), DefaultAudioOutput::Failure::None);
    EXPECT_NE(output->Device(), nullptr);
    EXPECT_NE(output->Context(), nullptr);
}

TEST(AudioOutputStartTest, OneStartAtATimeAndNothingToTakeOnceItEnds) {
    platform::PrepareAudioOutput();
    {
        const AudioOutputStart start;
        EXPECT_THROW(AudioOutputStart second, platform::InvalidOperationException);
        // Nobody takes this start's output: its end closes it.
    }
    EXPECT_FALSE(AudioOutputStart::Take().has_value());
    // A new start after the last one ended is allowed, and hands over its own output.
    const AudioOutputStart again;
    const std::optional<DefaultAudioOutput> output = AudioOutputStart::Take();
    ASSERT_TRUE(output.has_value());
    EXPECT_NE(output->Context(), nullptr);
}

TEST(AudioOutputStartTest, WithoutAStartThereIsNothingToTakeAndNoWait) {
    EXPECT_FALSE(AudioOutputStart::Take().has_value());
}

} // namespace
