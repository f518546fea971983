// The node camera's reset from the director's display size and its application onto the current matrix.
#include "engine/Camera.h"

#include "engine/Director.h"
#include "engine/support/GLES.h"
#include "engine/support/GLUtility.h"

namespace Limelight {

Camera::Camera()
    : view(Rest()) {}

float Camera::GetZEye() {
    // The constant is a float widened to double, and the quotient is narrowed again; the director's
    // projection uses the same value so the two agree to the last bit.
    return float(double(Director::Shared().DisplaySize().height) / double(1.1566f));
}

Camera::LookAt Camera::Rest() {
    const platform::CGSize size = Director::Shared().DisplaySize();
    LookAt rest;
    rest.eyeX = size.width / 2;
    rest.eyeY = size.height / 2;
    rest.eyeZ = GetZEye();
    rest.centerX = size.width / 2;
    rest.centerY = size.height / 2;
    rest.centerZ = 0;
    rest.upX = 0;
    rest.upY = 1;
    rest.upZ = 0;
    rest.dirty = false;
    return rest;
}

void Camera::Restore() {
    view = Rest();
}

void Camera::SetDirty(bool value) {
    LookAt next = view;
    next.dirty = value;
    view = next;
}

void Camera::Apply() {
    const LookAt& v = view;
    if (!v.dirty) {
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
    Support::GLUtility::LookAt(v.eyeX, v.eyeY, v.eyeZ, v.centerX, v.centerY, v.centerZ, v.upX, v.upY, v.upZ);
    if (orientation == DeviceOrientation::LandscapeLeft || orientation == DeviceOrientation::LandscapeRight) {
        glTranslatef(-80, 80, 0);
    }
}

} // namespace Limelight
