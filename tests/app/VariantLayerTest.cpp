// The variant layers' shared rules: the pitch that follows the finger's height, and the hit test
// around a point.
#include "app/VariantLayer.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

namespace {

using kelvane::VariantLayer;

// One finger height y on a 480-high screen and the pitch it must give.
struct PitchCase {
    const char* name;
    float y;
    float pitch;
};

class PitchRuleTest : public ::testing::TestWithParam<PitchCase> {};

TEST_P(PitchRuleTest, FollowsTheHeightAcrossTheTopQuarterOnly) {
    // 480 is the screen height; the top quarter starts at 360.
    EXPECT_FLOAT_EQ(VariantLayer::PitchFor(GetParam().y, 480), GetParam().pitch);
}

// At 360 and below the pitch is 1.0; above that it rises to 1.5 at the top, so 420, halfway
// through the quarter, gives 1.25.
INSTANTIATE_TEST_SUITE_P(OnThePortraitScreen, PitchRuleTest,
                         ::testing::Values(PitchCase{"Below", 359, 1.0f},
                                           PitchCase{"AtThreeQuarters", 360, 1.0f},
                                           PitchCase{"Midway", 420, 1.25f}, PitchCase{"Top", 480, 1.5f},
                                           PitchCase{"Bottom", 0, 1.0f}),
                         testsupport::CaseName());

// One point and whether it is near the centre (100, 200) with radius 25.
struct NearCase {
    const char* name;
    float x, y;
    bool near;
};

class IsNearTest : public ::testing::TestWithParam<NearCase> {};

// The edges at 75 and 125 (and 175 and 225) count as outside, and the corner (124.9, 224.9) counts
// as inside, so the area is an open square, not a circle.
TEST_P(IsNearTest, IsAnOpenSquareAroundTheCentre) {
    EXPECT_EQ(VariantLayer::IsNear(GetParam().x, GetParam().y, 100, 200, 25), GetParam().near);
}

INSTANTIATE_TEST_SUITE_P(
    RadiusTwentyFive, IsNearTest,
    ::testing::Values(NearCase{"Centre", 100, 200, true}, NearCase{"JustInsideRight", 124.9f, 200, true},
                      NearCase{"RightEdge", 125, 200, false}, NearCase{"LeftEdge", 75, 200, false},
                      NearCase{"JustInsideLeft", 75.1f, 200, true}, NearCase{"TopEdge", 100, 225, false},
                      NearCase{"BottomEdge", 100, 175, false}, NearCase{"Corner", 124.9f, 224.9f, true},
                      NearCase{"OutsideDiagonally", 126, 226, false}),
    testsupport::CaseName());

} // namespace
