// A colour with one float per channel, 0 to 1; the particle systems keep their colours in it and upload
// it inside PointSprite records, so the field order r, g, b, a is fixed.
#pragma once

namespace Limelight::Base {

struct ColorF {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;

    constexpr ColorF() = default;
    constexpr ColorF(float r, float g, float b, float a)
        : r(r)
        , g(g)
        , b(b)
        , a(a) {}

    static constexpr ColorF White() { return {1, 1, 1, 1}; }
    // Opaque black.
    static constexpr ColorF Black() { return {0, 0, 0, 1}; }
};

} // namespace Limelight::Base
