// The seeded generator: a seed repeats its sequence, bounds hold, and the default seed is the clock's
// millisecond.
#include "platform/system/Random.h"
#include "platform/system/Clock.h"
#include "platform/system/Errors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace platform;

TEST(RandomTest, SeedRepeatsItsSequenceAndBoundsHold) {
    Random a(42), b(42);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(a.Next(), b.Next());
    }
    for (int i = 0; i < 100; ++i) {
        int bounded = a.Next(3, 7);
        EXPECT_GE(bounded, 3);
        EXPECT_LT(bounded, 7);
        double unit = a.NextDouble();
        EXPECT_GE(unit, 0.0);
        EXPECT_LT(unit, 1.0);
    }
    EXPECT_EQ(a.Next(5, 5), 5);
    EXPECT_EQ(a.Next(0), 0);
    EXPECT_THROW(a.Next(-1), ArgumentOutOfRangeException);
    EXPECT_THROW(a.Next(4, 3), ArgumentOutOfRangeException);
}

// The default seed is the clock's time in whole milliseconds: generators made within one millisecond draw
// alike, and each draws as one seeded with that millisecond count.
TEST(RandomTest, ClockSeedIsTheClocksMillisecond) {
    auto firstDraws = [](Random random) {
        std::vector<int> draws;
        for (int i = 0; i < 8; ++i) {
            draws.push_back(random.Next());
        }
        return draws;
    };
    const std::int64_t start = Clock::FromDate(2010, 6, 1) + 7 * Clock::TicksPerMillisecond + 1234;
    const auto milliseconds = static_cast<std::uint32_t>(start / Clock::TicksPerMillisecond);
    Clock::UseManual(start);
    const auto atStart = firstDraws(Random());
    Clock::Advance(Clock::TicksPerMillisecond - 1235);
    const auto sameMillisecond = firstDraws(Random());
    Clock::Advance(1);
    const auto nextMillisecond = firstDraws(Random());
    Clock::UseReal();
    EXPECT_EQ(atStart, firstDraws(Random(milliseconds)));
    EXPECT_EQ(sameMillisecond, atStart);
    EXPECT_EQ(nextMillisecond, firstDraws(Random(milliseconds + 1)));
}

} // namespace
