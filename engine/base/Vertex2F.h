// A 2D vertex position in GL coordinates; the position part of a PointSprite record.
#pragma once

namespace Limelight::Base {

struct Vertex2F {
    float x = 0;
    float y = 0;
};

} // namespace Limelight::Base
