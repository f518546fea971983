// Reads the emitter's drawn vertices through pointers to its protected members, formed in a derived
// class as access control allows; the emitter itself stays the engine's own type.
#include "bench/GlowCensus.h"

#include <cmath>
#include <vector>

namespace bench {

namespace {

struct Access : Limelight::PointParticleSystem {
    static constexpr auto Sprites = &Access::sprites;
    static constexpr auto DrawCount = &Access::particleIndex;
};

} // namespace

std::int32_t ParticlesOnScreen(const Limelight::PointParticleSystem& emitter) {
    const std::vector<Limelight::Base::PointSprite>& sprites = emitter.*Access::Sprites;
    const std::int32_t drawn = emitter.*Access::DrawCount;
    const platform::CGPoint origin = emitter.Position();
    std::int32_t onScreen = 0;
    for (std::int32_t i = 0; i < drawn; ++i) {
        const float x = origin.x + emitter.ScaleX() * sprites[std::size_t(i)].position.x;
        const float y = origin.y + emitter.ScaleY() * sprites[std::size_t(i)].position.y;
        if (x >= 0 && x < 320 && y >= 0 && y < 480) {
            ++onScreen;
        }
    }
    return onScreen;
}

int FramesUntilSteady(const Limelight::ParticleSystem& emitter) {
    const double longest = double(emitter.Life()) + std::abs(double(emitter.LifeVar()));
    return int(std::ceil(2 * longest * 60));
}

} // namespace bench
