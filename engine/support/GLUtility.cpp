// Perspective and look-at matrices for the fixed-function pipeline. The arithmetic follows a fixed
// precision recipe (components computed in double from float inputs, stored back as float) so that the
// matrices match, bit for bit where it matters, what the engine's projection expects.
#include "engine/support/GLUtility.h"

#include "engine/support/GLES.h"
#include "platform/system/Errors.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace Limelight::Support {

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

using Vector3 = std::array<float, 3>;

float Length(const Vector3& v) {
    return float(std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]));
}

// Divides by the length only when it is not zero, so a zero vector stays zero.
void NormalizeInPlace(Vector3& v) {
    const float length = Length(v);
    if (length != 0) {
        for (float& c : v) {
            c = float(double(c) / length);
        }
    }
}

Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {float(double(a[1]) * b[2] - double(a[2]) * b[1]),
            float(-double(a[0]) * b[2] + double(a[2]) * b[0]),
            float(double(a[0]) * b[1] - double(a[1]) * b[0])};
}

} // namespace

void GLUtility::SetPerspective(float fovY, float aspect, float zNear, float zFar) {
    const float tangent = float(std::tan(double(fovY) * Pi / 360.0));
    const float ymax = zNear * tangent;
    const float ymin = -ymax;
    const float xmin = ymin * aspect;
    const float xmax = ymax * aspect;
    glFrustumf(xmin, xmax, ymin, ymax, zNear, zFar);
}

void GLUtility::LookAt(float eyeX, float eyeY, float eyeZ, float centerX, float centerY, float centerZ,
                       float upX, float upY, float upZ) {
    Vector3 z = {float(double(eyeX) - centerX), float(double(eyeY) - centerY), float(double(eyeZ) - centerZ)};
    NormalizeInPlace(z);
    Vector3 y = {upX, upY, upZ};
    Vector3 x = Cross(y, z);
    y = Cross(z, x);
    NormalizeInPlace(x);
    NormalizeInPlace(y);

    std::array<float, 16> m{};
    for (int column = 0; column < 3; ++column) {
        SetMatrixElement(0, column, x[column], m);
        SetMatrixElement(1, column, y[column], m);
        SetMatrixElement(2, column, z[column], m);
    }
    SetMatrixElement(3, 3, 1, m);

    glMultMatrixf(m.data());
    glTranslatef(-eyeX, -eyeY, -eyeZ);
}

void GLUtility::SetMatrixElement(int row, int column, float value, std::span<float> m) {
    const long long index = static_cast<long long>(column) * 4 + row;
    if (index < 0 || index >= static_cast<long long>(m.size())) {
        throw platform::IndexOutOfRangeException(
            "GLUtility::SetMatrixElement: row " + std::to_string(row) + ", column " + std::to_string(column) +
                " is outside a matrix of " + std::to_string(m.size()) + " elements",
            index);
    }
    m[static_cast<std::size_t>(index)] = value;
}

} // namespace Limelight::Support
