// The generator: a Mersenne twister; the clock seed is the clock's current time in whole milliseconds
// (its low 32 bits), so generators made within one millisecond draw alike.
#include "platform/system/Random.h"

#include "platform/system/Clock.h"
#include "platform/system/Errors.h"

namespace platform {

namespace {

std::uint32_t ClockSeed() {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(Clock::Now() / Clock::TicksPerMillisecond));
}

} // namespace

Random::Random()
    : engine(ClockSeed()) {}

Random::Random(std::uint32_t seed)
    : engine(seed) {}

int Random::Next() {
    return std::uniform_int_distribution<int>(0, 2147483646)(engine);
}

int Random::Next(int maxExclusive) {
    if (maxExclusive < 0) {
        throw ArgumentOutOfRangeException("maxExclusive", "Random::Next: the upper bound is negative");
    }
    return Next(0, maxExclusive);
}

int Random::Next(int minInclusive, int maxExclusive) {
    if (minInclusive > maxExclusive) {
        throw ArgumentOutOfRangeException("minInclusive",
                                          "Random::Next: the lower bound exceeds the upper bound");
    }
    if (minInclusive == maxExclusive) {
        return minInclusive;
    }
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(engine);
}

double Random::NextDouble() {
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

} // namespace platform
