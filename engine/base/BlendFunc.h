// A source and destination factor pair for glBlendFunc. The default pair is the engine's resting blend
// state: drawing code that uses another pair switches back to it when done.
#pragma once

#include "engine/support/GLES.h"

#include <cstdint>

namespace Limelight::Base {

struct BlendFunc {
    std::int32_t src = GL_ONE;
    std::int32_t dst = GL_ONE_MINUS_SRC_ALPHA;

    constexpr BlendFunc() = default;
    constexpr BlendFunc(std::int32_t src, std::int32_t dst)
        : src(src)
        , dst(dst) {}

    static constexpr BlendFunc Default() { return {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}; }

    // Lets a drawing operation skip both glBlendFunc calls when its pair is the resting one.
    constexpr bool IsDefault() const { return src == GL_ONE && dst == GL_ONE_MINUS_SRC_ALPHA; }

    friend constexpr bool operator==(const BlendFunc&, const BlendFunc&) = default;
};

} // namespace Limelight::Base
