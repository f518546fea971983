// Point helpers for the particle simulation: scaling, a fast approximate inverse square root and the
// normalising built on it, which the per-tick update uses instead of a square root and a division.
#pragma once

#include "platform/coregraphics/CGGeometry.h"

namespace Limelight::Support {

class PointMath {
public:
    PointMath() = delete;

    static platform::CGPoint Scale(platform::CGPoint p, float s) { return {p.x * s, p.y * s}; }

    // About 1/sqrt(x): never above the exact value for positive x and at most 0.18 % below it; finite
    // (about 1.98e19) for 0.
    static float InvSqrt(float x);

    // `p` scaled by InvSqrt of its squared length, so close to but not exactly unit length; (0, 0) stays.
    static platform::CGPoint Normalize(platform::CGPoint p) {
        return Scale(p, InvSqrt(p.x * p.x + p.y * p.y));
    }
};

} // namespace Limelight::Support
