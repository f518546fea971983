// The platform's float geometry types: points (x, y) and sizes (width, height). The engine keeps node
// positions, anchor points and content sizes in them, as the phone's own geometry types do.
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

constexpr CGPoint CGPointMake(CGFloat x, CGFloat y) {
    return {x, y};
}
constexpr CGSize CGSizeMake(CGFloat width, CGFloat height) {
    return {width, height};
}

} // namespace platform
