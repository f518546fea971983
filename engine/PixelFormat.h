// The colour format the director asks its drawing view for: RGBA8 asks for GL_RGBA8_OES, every other
// value for GL_RGB565_OES.
#pragma once

#include <cstdint>

namespace Limelight {

enum class PixelFormat : std::int32_t {
    RGBA8 = 1,
    RGB565 = 2,
};

} // namespace Limelight
