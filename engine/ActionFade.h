// What the two fades share: their target must be a textured node, and opacity runs over 0 to 100 (not
// to 255), truncated toward zero.
#pragma once

#include "engine/Node.h"
#include "engine/TextureNode.h"
#include "platform/system/Errors.h"

#include <cstdint>
#include <string>

namespace Limelight::FadeSupport {

// Raises platform::InvalidCastException naming `caller` when the target is not a textured node.
inline Base::TextureNode& TexturedTarget(Base::Node& target, const char* caller) {
    auto* textured = dynamic_cast<Base::TextureNode*>(&target);
    if (textured == nullptr) {
        throw platform::InvalidCastException(std::string(caller) + ": the target is not a textured node",
                                             "Limelight::Base::TextureNode");
    }
    return *textured;
}

// 100 x `fraction`, truncated; kept within 0 to 100 so that odd durations (negative, changed mid-run)
// cannot make the byte conversion undefined.
inline std::uint8_t Percent(float fraction) {
    float value = 100.0f * fraction;
    if (!(value > 0)) {
        value = 0;
    } else if (value > 100) {
        value = 100;
    }
    return static_cast<std::uint8_t>(value);
}

} // namespace Limelight::FadeSupport
