// The orientation the director draws the picture in: it picks the drawing transform, the status bar's
// orientation, whether the window size is swapped, and how touch points map to GL points.
#pragma once

#include <cstdint>

namespace Limelight {

enum class DeviceOrientation : std::int32_t {
    Portrait = 0,
    PortraitUpsideDown = 1,
    LandscapeLeft = 2,
    LandscapeRight = 3,
};

} // namespace Limelight
