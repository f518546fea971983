// One vertex of the point-sprite particle buffer. Arrays of these are uploaded byte for byte into a GL
// array buffer and read with a stride of 28: position at 0, colour at 8, size at 24.
#pragma once

#include "engine/base/ColorF.h"
#include "engine/base/Vertex2F.h"

#include <cstddef>

namespace Limelight::Base {

struct PointSprite {
    Vertex2F position;
    ColorF color;
    // Point size in pixels.
    float size = 0;
};

// The GL pointers the particle system sets up depend on exactly this layout.
static_assert(sizeof(PointSprite) == 28);
static_assert(offsetof(PointSprite, position) == 0);
static_assert(offsetof(PointSprite, color) == 8);
static_assert(offsetof(PointSprite, size) == 24);

} // namespace Limelight::Base
