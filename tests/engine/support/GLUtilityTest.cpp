// The GL matrix helpers, read back from a real GL: the director's perspective frustum, look-at in its
// regular and degenerate cases, the element rule, and the two small static helpers.
#include "engine/support/GLUtility.h"
#include "engine/support/Utility.h"

#include "platform/system/Errors.h"
#include "tests/support/CaseName.h"
#include "tests/support/GLTest.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Limelight::Support::GLUtility;
using Limelight::Support::Utility;
using testsupport::GLTest;
using testsupport::Matrix;
using testsupport::MatrixNear;

// glFrustumf's matrix, written out from its definition.
Matrix Frustum(double l, double r, double b, double t, double n, double f) {
    Matrix m{};
    m[0] = float(2 * n / (r - l));
    m[5] = float(2 * n / (t - b));
    m[8] = float((r + l) / (r - l));
    m[9] = float((t + b) / (t - b));
    m[10] = float(-(f + n) / (f - n));
    m[11] = -1;
    m[14] = float(-2 * f * n / (f - n));
    return m;
}

class GLUtilityTest : public GLTest {};

TEST_F(GLUtilityTest, SetPerspectiveGivesTheDirectorsFrustum) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    GLUtility::SetPerspective(60, 320.0f / 480.0f, 0.5f, 1500);
    EXPECT_THAT(GetMatrix(GL_PROJECTION_MATRIX),
                MatrixNear(Frustum(-0.19245009, 0.19245009, -0.28867513, 0.28867513, 0.5, 1500), 1e-5f));
    // Acts on the current matrix only.
    EXPECT_THAT(GetMatrix(GL_MODELVIEW_MATRIX),
                MatrixNear(Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0));
}

struct LookAtCase {
    const char* name;
    std::array<float, 9> eyeCentreUp;
    Matrix expected; // the model-view matrix after LookAt on the identity
};

void PrintTo(const LookAtCase& c, std::ostream* out) {
    *out << c.name;
}

class GLUtilityLookAtTest : public GLTest, public ::testing::WithParamInterface<LookAtCase> {};

TEST_P(GLUtilityLookAtTest, MultipliesRotationThenTranslation) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const auto& v = GetParam().eyeCentreUp;
    GLUtility::LookAt(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    EXPECT_THAT(GetMatrix(GL_MODELVIEW_MATRIX), MatrixNear(GetParam().expected, 1e-4f));
}

INSTANTIATE_TEST_SUITE_P(
    GLUtility, GLUtilityLookAtTest,
    ::testing::Values(
        // The director's default eye: identity rotation, then the eye moves to the origin.
        LookAtCase{"StraightDown",
                   {160, 240, 415.00952f, 160, 240, 0, 0, 1, 0},
                   {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -160, -240, -415.00952f, 1}},
        LookAtCase{"LongUpIsNormalised",
                   {0, 0, 5, 0, 0, 0, 0, 2, 0},
                   {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1}},
        // Looking along -x from (1, 0, 0): rows x = (0, 0, -1), y = (0, 1, 0), z = (1, 0, 0).
        LookAtCase{
            "FromTheSide", {1, 0, 0, 0, 0, 0, 0, 1, 0}, {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -1, 1}},
        // z stays zero, so x and y do too: the whole upper 3 x 3 is zero and swallows the translation.
        LookAtCase{
            "EyeOnCentre", {3, 4, 5, 3, 4, 5, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        // x and y vanish; z = (0, 0, 1) survives, and with it the translation's z.
        LookAtCase{"UpAlongTheView",
                   {0, 0, 10, 0, 0, 0, 0, 0, 1},
                   {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1}}),
    testsupport::CaseName());

TEST(GLUtilityElementTest, WritesColumnMajorAndRejectsIndicesOutsideTheArray) {
    std::array<float, 16> m{};
    GLUtility::SetMatrixElement(1, 2, 7.5f, m);
    EXPECT_EQ(m[9], 7.5f);
    GLUtility::SetMatrixElement(3, 3, 1, m);
    EXPECT_EQ(m[15], 1);

    for (auto [row, column] : std::vector<std::pair<int, int>>{{0, 4}, {4, 3}, {-1, 0}, {0, -1}}) {
        try {
            GLUtility::SetMatrixElement(row, column, 1, m);
            ADD_FAILURE() << "no error for " << row << ", " << column;
        } catch (const platform::IndexOutOfRangeException& error) {
            EXPECT_EQ(error.Index(), column * 4 + row);
        }
    }
    std::array<float, 4> small{};
    EXPECT_THROW(GLUtility::SetMatrixElement(0, 1, 1, small), platform::IndexOutOfRangeException);
}

TEST(UtilityTest, DegreesToRadians) {
    EXPECT_EQ(Utility::DegreesToRadians(180), 3.1415927f);
    EXPECT_FLOAT_EQ(Utility::DegreesToRadians(90), 1.5707964f);
    EXPECT_EQ(Utility::DegreesToRadians(0), 0);
}

TEST(UtilityTest, IsEmpty) {
    auto empty = std::make_shared<std::vector<int>>();
    auto one = std::make_shared<std::vector<int>>(1, 42);
    EXPECT_TRUE(Utility::IsEmpty(empty));
    EXPECT_FALSE(Utility::IsEmpty(one));
    const std::vector<int>* none = nullptr;
    try {
        Utility::IsEmpty(none);
        FAIL() << "no error";
    } catch (const platform::ArgumentNullException& error) {
        EXPECT_EQ(error.ParamName(), "collection");
    }
}

} // namespace
