// The hand-over of the output started on a worker: the taker waits for it, gets it once, and without a
// start begun gets nothing.
#include "platform/audiotoolbox/AudioOutputStart.h"

#include "platform/audiotoolbox/AudioOutput.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(AudioOutputStartTest, TheFirstTakerWaitsForTheWorkersOutputAndGetsItOnce) {
    platform::PrepareAudioOutput();
    platform::AudioOutputStart::Begin();
    std::thread worker([] { platform::AudioOutputStart::Open(); });
    std::optional<platform::StartedAudioOutput> output = platform::AudioOutputStart::Take();
    worker.join();
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(output->Error(), platform::StartedAudioOutput::Failure::None);
    EXPECT_NE(output->Device(), nullptr);
    EXPECT_NE(output->Context(), nullptr);
    EXPECT_FALSE(platform::AudioOutputStart::Take().has_value());
}

TEST(AudioOutputStartTest, WithoutAStartThereIsNothingToTakeAndNoWait) {
    EXPECT_FALSE(platform::AudioOutputStart::Take().has_value());
    platform::AudioOutputStart::Discard();
}

} // namespace
