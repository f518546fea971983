// A pseudo-random generator, seeded from the platform clock's current time in milliseconds unless a
// seed is given. One generator belongs to one thread; it takes no lock.
#pragma once

#include <cstdint>
#include <random>

namespace platform {

class Random {
public:
    Random();
    explicit Random(std::uint32_t seed);

    // 0 <= value < 2^31 - 1.
    int Next();
    // 0 <= value < maxExclusive; 0 when maxExclusive is 0. Negative: ArgumentOutOfRangeException.
    int Next(int maxExclusive);
    // minInclusive <= value < maxExclusive; minInclusive when equal. min > max: ArgumentOutOfRangeException.
    int Next(int minInclusive, int maxExclusive);
    // 0.0 <= value < 1.0.
    double NextDouble();

private:
    std::mt19937 engine;
};

} // namespace platform
