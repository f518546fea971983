// The look-at parameters of one scene-graph node. A node makes its camera on first use and applies it at
// the start of its transform; the camera touches the GL matrix only once it has been marked dirty, so a
// clean camera costs one flag test per visit.
#pragma once

#include "engine/Picture.h"

namespace Limelight {

class Camera {
public:
    // Restore: needs the director attached to its drawing view.
    Camera();

    // The eye distance at which the director's perspective shows about one GL unit per point on the z = 0
    // plane, for the director's display height. Raises what Director::DisplaySize raises.
    static float GetZEye();

    // Eye at the display centre, GetZEye away; looking at the centre on z = 0; up along y; not dirty.
    void Restore();
    // Nothing unless dirty; then the orientation's rotation, the look-at and, in landscape, a shift.
    // Stays dirty.
    void Apply();

    bool Dirty() const { return dirty; }
    void SetDirty(bool value) { dirty = value; }

private:
    // Drawn: a change of any of them changes the picture of the node the camera belongs to.
    Drawn<float> eyeX{0}, eyeY{0}, eyeZ{0};
    Drawn<float> centerX{0}, centerY{0}, centerZ{0};
    Drawn<float> upX{0}, upY{0}, upZ{0};
    Drawn<bool> dirty{false};
};

} // namespace Limelight
