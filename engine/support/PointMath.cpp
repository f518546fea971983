// The bit-level inverse square root: a magic-constant first guess refined by one Newton step.
#include "engine/support/PointMath.h"

#include <bit>
#include <cstdint>

namespace Limelight::Support {

float PointMath::InvSqrt(float x) {
    const float half = 0.5f * x;
    std::int32_t i = std::bit_cast<std::int32_t>(x);
    // Right shift of a negative value is arithmetic in C++20.
    i = 0x5f375a86 - (i >> 1);
    float y = std::bit_cast<float>(i);
    y = y * (1.5f - half * y * y);
    return y;
}

} // namespace Limelight::Support
