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

    bool Dirty() const { return view->dirty; }
    void SetDirty(bool value);

private:
    struct LookAt {
        float eyeX = 0, eyeY = 0, eyeZ = 0;
        float centerX = 0, centerY = 0, centerZ = 0;
        float upX = 0, upY = 0, upZ = 0;
        bool dirty = false;
        friend bool operator==(const LookAt&, const LookAt&) = default;
    };

    // The resting look-at for the director's display.
    static LookAt Rest();

    // Drawn: a change of it changes the picture of the node the camera belongs to. A camera made at
    // rest changes nothing.
    Drawn<LookAt> view;
};

} // namespace Limelight
