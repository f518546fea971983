// Test fixture for tests that need a real OpenGL ES 1.1 context: a fresh context per test, current on the
// test's thread, drawing into a 320 x 480 RGBA framebuffer object with a depth buffer.
#pragma once

#include "engine/support/GLES.h"
#include "engine/support/GLFramebuffer.h"
#include "platform/quartz/EglContext.h"
#include "tests/support/PixelMatchers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

namespace testsupport {

using Rgba = std::array<std::uint8_t, 4>;
// A GL matrix: 16 floats, column-major.
using Matrix = std::array<GLfloat, 16>;

// A translation by (x, y, z).
inline Matrix Translation(float x, float y, float z) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

class GLTest : public ::testing::Test {
protected:
    static constexpr int Width = 320;
    static constexpr int Height = 480;

    void SetUp() override;
    void TearDown() override;

    // The pixel at (x, y) in GL window coordinates (origin bottom left) of the bound framebuffer.
    static Rgba ReadPixel(int x, int y);
    // GL units become framebuffer pixels (origin bottom left); the model-view matrix is the identity and
    // stays the current matrix.
    static void UsePixelProjection();
    static Matrix GetMatrix(GLenum which);

    std::unique_ptr<platform::EglContext> context;
    Limelight::Support::GLOffscreenTarget target;
};

// Matches a 16-float matrix element-wise within `tolerance`, printing both matrices when it fails.
MATCHER_P2(MatrixNear, expected, tolerance, "") {
    for (std::size_t i = 0; i < 16; ++i) {
        if (!(std::abs(arg[i] - expected[i]) <= tolerance)) {
            *result_listener << "element " << i << " is " << arg[i] << ", expected " << expected[i];
            return false;
        }
    }
    return true;
}

} // namespace testsupport

namespace std {
inline std::ostream& operator<<(std::ostream& out, const testsupport::Rgba& p) {
    return out << "rgba(" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]) << ", " << int(p[3]) << ")";
}
} // namespace std
