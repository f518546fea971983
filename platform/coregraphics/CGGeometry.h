// The platform's float geometry: points, sizes and rectangles. Views measure in them with the origin at
// the top left (UIKit); the engine keeps node positions, anchor points and content sizes in them with
// the origin at the bottom left (GL). Plain value records shared by every framework.
#pragma once

namespace platform {

using CGFloat = float;

struct CGPoint {
    CGFloat x = 0;
    CGFloat y = 0;
    friend constexpr bool operator==(const CGPoint&, const CGPoint&) = default;
};

struct CGSize {
    CGFloat width = 0;
    CGFloat height = 0;
    friend constexpr bool operator==(const CGSize&, const CGSize&) = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;

    constexpr CGRect() = default;
    constexpr CGRect(CGPoint origin, CGSize size)
        : origin(origin)
        , size(size) {}
    constexpr CGRect(CGFloat x, CGFloat y, CGFloat width, CGFloat height)
        : origin{x, y}
        , size{width, height} {}

    constexpr CGFloat X() const { return origin.x; }
    constexpr CGFloat Y() const { return origin.y; }
    constexpr CGFloat Width() const { return size.width; }
    constexpr CGFloat Height() const { return size.height; }
    // Edges are half-open: a point on the right or bottom edge lies outside, as on the phone.
    constexpr bool Contains(CGPoint p) const {
        return p.x >= origin.x && p.y >= origin.y && p.x < origin.x + size.width &&
               p.y < origin.y + size.height;
    }
    friend constexpr bool operator==(const CGRect&, const CGRect&) = default;
};

constexpr CGPoint CGPointMake(CGFloat x, CGFloat y) {
    return {x, y};
}
constexpr CGSize CGSizeMake(CGFloat width, CGFloat height) {
    return {width, height};
}
constexpr CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
    return CGRect(x, y, width, height);
}

} // namespace platform
