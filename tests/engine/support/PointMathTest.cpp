// The point helpers: the fast inverse square root's known values and bounds, and normalising with it.
#include "engine/support/PointMath.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace {

using Limelight::Support::PointMath;

// Holds an input and the approximation's expected result. EXPECT_FLOAT_EQ allows four ulps, so
// each expected value is the approximation's own output rather than the exact root: for x = 1 the
// exact result is 1 and the case expects 0.9983081, about 0.17% low.
struct InvSqrtCase {
    const char* name;
    float x;
    float expected;
};

// Printing only the name makes gtest report a failing case by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const InvSqrtCase& c) {
    return out << c.name;
}

class PointMathInvSqrt : public ::testing::TestWithParam<InvSqrtCase> {};

TEST_P(PointMathInvSqrt, GivesTheKnownValue) {
    EXPECT_FLOAT_EQ(PointMath::InvSqrt(GetParam().x), GetParam().expected);
}

// The Zero case requires a large finite result for 0 rather than infinity.
INSTANTIATE_TEST_SUITE_P(PointMathTest, PointMathInvSqrt,
                         ::testing::Values(InvSqrtCase{"One", 1, 0.9983081f},
                                           InvSqrtCase{"Four", 4, 0.4991541f},
                                           InvSqrtCase{"TwentyFive", 25, 0.1996895f},
                                           InvSqrtCase{"Zero", 0, 1.9818029e19f}),
                         testsupport::CaseName());

TEST(PointMathTest, InvSqrtNeverOvershootsAndStaysWithinTheBound) {
    // Multiplying by 1.37 from 1e-6 up to 1e7 gives about 95 samples, spread evenly over thirteen
    // decades.
    for (float x = 1e-6f; x < 1e7f; x *= 1.37f) {
        const double exact = 1.0 / std::sqrt(double(x));
        const double approx = PointMath::InvSqrt(x);
        // The upper bound leaves only 1e-7 relative slack for rounding, and the lower one allows
        // 0.18%, just above the 0.17% error seen at x = 1.
        ASSERT_LE(approx, exact * (1 + 1e-7)) << x;
        ASSERT_GE(approx, exact * (1 - 0.0018)) << x;
    }
}

struct NormalizeCase {
    const char* name;
    platform::CGPoint p;
    platform::CGPoint expected;
};

std::ostream& operator<<(std::ostream& out, const NormalizeCase& c) {
    return out << c.name;
}

class PointMathNormalize : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(PointMathNormalize, ScalesByTheInverseLength) {
    const platform::CGPoint n = PointMath::Normalize(GetParam().p);
    EXPECT_FLOAT_EQ(n.x, GetParam().expected.x);
    EXPECT_FLOAT_EQ(n.y, GetParam().expected.y);
}

// ThreeFour has length 5: InvSqrt(25) is 0.1996895, and 3 and 4 times it give the expected pair.
// Origin stays zero because zero times InvSqrt(0)'s finite value is zero.
INSTANTIATE_TEST_SUITE_P(PointMathTest, PointMathNormalize,
                         ::testing::Values(NormalizeCase{"ThreeFour", {3, 4}, {0.5990686f, 0.7987581f}},
                                           NormalizeCase{"UnitX", {1, 0}, {0.9983081f, 0}},
                                           NormalizeCase{"Origin", {0, 0}, {0, 0}}),
                         testsupport::CaseName());

TEST(PointMathTest, ScaleMultipliesBothCoordinates) {
    EXPECT_EQ(PointMath::Scale({2, -3}, 1.5f), (platform::CGPoint{3, -4.5f}));
}

} // namespace
