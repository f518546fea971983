// The pixel matcher the drawing tests share: within the tolerance per channel, and never a pixel of
// another channel count, whose missing channels would be read past its end.
#include "tests/support/PixelMatchers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using testsupport::PixelNear;

TEST(PixelMatchersTest, ComparesChannelsWithinTheToleranceAndRefusesAnotherChannelCount) {
    const std::array<std::uint8_t, 4> pixel{10, 20, 30, 255};
    EXPECT_THAT(pixel, PixelNear(std::array<int, 4>{12, 18, 30, 253}, 2));
    EXPECT_THAT(pixel, ::testing::Not(PixelNear(std::array<int, 4>{13, 20, 30, 255}, 2)));
    const std::array<std::uint8_t, 3> rgb{10, 20, 30};
    const ::testing::Matcher<std::array<std::uint8_t, 3>> rgba =
        PixelNear(std::array<int, 4>{10, 20, 30, 0}, 255);
    ::testing::StringMatchResultListener listener;
    EXPECT_FALSE(rgba.MatchAndExplain(rgb, &listener));
    EXPECT_EQ(listener.str(), "the pixel is 10, 20, 30: 3 channels, expected 4");
}

} // namespace
