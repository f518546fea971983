// Clock arithmetic (ticks since 1 January of year 1), the manual clock, and the seeded generator.
#include "platform/system/Clock.h"
#include "platform/system/Errors.h"
#include "platform/system/Random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace platform;

TEST(ClockTest, DatesCountTicksFromYearOne) {
    EXPECT_EQ(Clock::FromDate(1, 1, 1), 0);
    EXPECT_EQ(Clock::FromDate(1970, 1, 1), 621'355'968'000'000'000);
    EXPECT_EQ(Clock::FromDate(2000, 3, 1) - Clock::FromDate(2000, 2, 28), 2 * 86400 * Clock::TicksPerSecond);
    EXPECT_EQ(Clock::FromDate(1900, 3, 1) - Clock::FromDate(1900, 2, 28), 1 * 86400 * Clock::TicksPerSecond);
    EXPECT_EQ(Clock::FromSeconds(1.0 / 60), 166'667);
    EXPECT_THROW(Clock::FromDate(2010, 13, 1), ArgumentOutOfRangeException);
}

TEST(ClockTest, RealClockReadsPresentDayLocalTime) {
    Clock::UseReal();
    std::int64_t now = Clock::Now();
    EXPECT_GT(now, Clock::FromDate(2020, 1, 1));
    EXPECT_LT(now, Clock::FromDate(2200, 1, 1));
    EXPECT_THROW(Clock::Advance(1), InvalidOperationException);
}

TEST(ClockTest, ManualClockStandsUntilAdvanced) {
    Clock::UseManual(Clock::FromDate(2010, 6, 1));
    EXPECT_EQ(Clock::Now(), Clock::FromDate(2010, 6, 1));
    Clock::Advance(Clock::FromSeconds(0.5));
    EXPECT_EQ(Clock::Now(), Clock::FromDate(2010, 6, 1) + 5'000'000);
    EXPECT_THROW(Clock::Advance(-1), ArgumentOutOfRangeException);
    Clock::UseReal();
}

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
