// Colour spaces of Core Graphics. The device RGB space is the only one the system asks for; an image or
// a bitmap context without a colour space holds alpha only.
#pragma once

#include <memory>

namespace platform {

class CGColorSpace {
public:
    CGColorSpace(const CGColorSpace&) = delete;
    CGColorSpace& operator=(const CGColorSpace&) = delete;

private:
    CGColorSpace() = default;
    friend std::shared_ptr<CGColorSpace> CGColorSpaceCreateDeviceRGB();
};

// Shared by whoever holds it; dropping the last reference releases it.
using CGColorSpaceRef = std::shared_ptr<CGColorSpace>;

CGColorSpaceRef CGColorSpaceCreateDeviceRGB();

} // namespace platform
