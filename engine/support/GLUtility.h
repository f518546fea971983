// The two matrices OpenGL ES 1.1 cannot build by itself: a perspective frustum from a field of view and
// a look-at matrix. Both act on the current matrix of the current matrix mode; the director's projection
// and a node's camera use them.
#pragma once

#include <span>

namespace Limelight::Support {

class GLUtility {
public:
    GLUtility() = delete;

    // fovY is the vertical field of view in degrees, aspect is width / height.
    static void SetPerspective(float fovY, float aspect, float zNear, float zFar);

    // Multiplies in the view from `eye` towards `centre` with `up` pointing up, then moves the eye to the
    // origin. Degenerate input (eye on centre, up along the view) gives a degenerate rotation, never an
    // error.
    static void LookAt(float eyeX, float eyeY, float eyeZ, float centerX, float centerY, float centerZ,
                       float upX, float upY, float upZ);

    // Writes row `row`, column `column` of the column-major matrix `m`, that is m[column * 4 + row];
    // an index outside `m` raises platform::IndexOutOfRangeException.
    static void SetMatrixElement(int row, int column, float value, std::span<float> m);
};

} // namespace Limelight::Support
