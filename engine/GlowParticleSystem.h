// The glow the toy shows at the gadget's tip: an endless, additively blended point-sprite emitter of
// 350 particles spreading in every direction from the centre of the screen. The layers that use it
// change its texture, position, scale, colours and lifetime afterwards.
#pragma once

#include "engine/PointParticleSystem.h"

namespace Limelight {

class GlowParticleSystem : public PointParticleSystem {
public:
    // The bundle image every glow draws, loaded through the texture cache.
    static constexpr const char* ImageName = "glow.png";

    // Needs a current GL context. Raises the texture cache's error when the image cannot be loaded.
    GlowParticleSystem();
};

} // namespace Limelight
