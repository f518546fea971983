// Clock arithmetic (ticks since 1 January of year 1), the real clock and the manual clock.
#include "platform/system/Clock.h"
#include "platform/system/Errors.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace platform;

TEST(ClockTest, DatesCountTicksFromYearOne) {
    EXPECT_EQ(Clock::FromDate(1, 1, 1), 0);
    EXPECT_EQ(Clock::FromDate(1970, 1, 1), 621'355'968'000'000'000);
    // The year 2000 is a leap year, since it divides by 400, so there are two days from 28
    // February to 1 March. The year 1900 divides by 100 but not 400, so there is one.
    EXPECT_EQ(Clock::FromDate(2000, 3, 1) - Clock::FromDate(2000, 2, 28), 2 * 86400 * Clock::TicksPerSecond);
    EXPECT_EQ(Clock::FromDate(1900, 3, 1) - Clock::FromDate(1900, 2, 28), 1 * 86400 * Clock::TicksPerSecond);
    // One sixtieth of a second is 166,666.67 ticks at 10,000,000 ticks per second, which rounds to
    // 166,667.
    EXPECT_EQ(Clock::FromSeconds(1.0 / 60), 166'667);
    EXPECT_THROW(Clock::FromDate(2010, 13, 1), ArgumentOutOfRangeException);
}

TEST(ClockTest, RealClockReadsPresentDayLocalTime) {
    Clock::UseReal();
    std::int64_t now = Clock::Now();
    EXPECT_GT(now, Clock::FromDate(2020, 1, 1));
    EXPECT_LT(now, Clock::FromDate(2200, 1, 1));
    // The real clock cannot be advanced by hand.
    EXPECT_THROW(Clock::Advance(1), InvalidOperationException);
}

TEST(ClockTest, ManualClockStandsUntilAdvanced) {
    Clock::UseManual(Clock::FromDate(2010, 6, 1));
    EXPECT_EQ(Clock::Now(), Clock::FromDate(2010, 6, 1));
    Clock::Advance(Clock::FromSeconds(0.5));
    // Half a second is 5,000,000 ticks.
    EXPECT_EQ(Clock::Now(), Clock::FromDate(2010, 6, 1) + 5'000'000);
    EXPECT_THROW(Clock::Advance(-1), ArgumentOutOfRangeException);
    // The clock is process-wide, so it is put back to real time for the tests that follow.
    Clock::UseReal();
}

} // namespace
