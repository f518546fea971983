// The platform's float geometry: points, sizes and rectangles in points, origin at the top left for
// views (UIKit) and wherever a caller says otherwise. Plain value records shared by every framework.
#pragma once

namespace platform {

struct CGPoint {
    float x = 0;
    float y = 0;
    friend bool operator==(const CGPoint&, const CGPoint&) = default;
};

struct CGSize {
    float width = 0;
    float height = 0;
    friend bool operator==(const CGSize&, const CGSize&) = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;

    constexpr CGRect() = default;
    constexpr CGRect(CGPoint origin, CGSize size)
        : origin(origin)
        , size(size) {}
    constexpr CGRect(float x, float y, float width, float height)
        : origin{x, y}
        , size{width, height} {}

    float X() const { return origin.x; }
    float Y() const { return origin.y; }
    float Width() const { return size.width; }
    float Height() const { return size.height; }
    // Edges are half-open: a point on the right or bottom edge lies outside, as on the phone.
    bool Contains(CGPoint p) const {
        return p.x >= origin.x && p.y >= origin.y && p.x < origin.x + size.width &&
               p.y < origin.y + size.height;
    }
    friend bool operator==(const CGRect&, const CGRect&) = default;
};

} // namespace platform
