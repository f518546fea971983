// The node camera's reset from the director's display size and its application onto the current matrix.
#include "engine/Camera.h"

#include "engine/Director.h"
#include "engine/support/GLES.h"
#include "engine/support/GLUtility.h"

namespace Limelight {

Camera::Camera() {
    Restore();
}

float Camera::GetZEye() {
    // The constant is a float widened to double, and the quotient is narrowed again; the director's
    // projection uses the same value so the two agree to the last bit.
    return float(double(Director::Shared().DisplaySize().height) / double(1.1566f));
}

void Camera::Restore() {
    const platform::CGSize size = Director::Shared().DisplaySize();
    eyeX = size.width / 2;
    eyeY = size.height / 2;
    eyeZ = GetZEye();
    centerX = size.width / 2;
    centerY = size.height / 2;
    centerZ = 0;
    upX = 0;
    upY = 1;
    upZ = 0;
    dirty = false;
}

void Camera::Apply() {
    if (!dirty) {
        return;
    }
    const DeviceOrientation orientation = Director::Shared().DeviceOrientation();
    switch (orientation) {
    case DeviceOrientation::PortraitUpsideDown:
        glRotatef(-180, 0, 0, 1);
        break;
    case DeviceOrientation::LandscapeLeft:
        glRotatef(-90, 0, 0, 1);
        break;
    case DeviceOrientation::LandscapeRight:
        glRotatef(90, 0, 0, 1);
        break;
    default:
        break;
    }
    Support::GLUtility::LookAt(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ);
    if (orientation == DeviceOrientation::LandscapeLeft || orientation == DeviceOrientation::LandscapeRight) {
        glTranslatef(-80, 80, 0);
    }
}

} // namespace Limelight
