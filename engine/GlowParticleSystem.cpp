// The glow preset's parameters, set in a fixed order: the emission rate is worked out from the pool
// size and the lifetime as they stand at that step.
#include "engine/GlowParticleSystem.h"

#include "engine/TextureCache.h"

namespace Limelight {

GlowParticleSystem::GlowParticleSystem()
    : PointParticleSystem(350) {
    SetBlendAdditive(true);
    SetDuration(-1);
    SetGravity({0, 0});
    SetAngle(90);
    SetAngleVar(360);
    SetRadialAccel(0);
    SetRadialAccelVar(0);
    // The centre of the 320 x 480 screen.
    SetPosition(160, 240);
    SetPositionVar({0, 0});
    SetLife(0.5f);
    SetLifeVar(0.5f);
    SetSpeed(20);
    SetSpeedVar(5);
    SetStartSize(30);
    SetStartSizeVar(10);
    SetEndSize(-1);
    // Not recomputed when Life changes later.
    SetEmissionRate(float(TotalParticles()) / Life());
    SetStartColor({0.76f, 0.25f, 0.12f, 1});
    SetStartColorVar({0, 0, 0, 0});
    // Black under additive blending adds nothing, so the particles fade out.
    SetEndColor({0, 0, 0, 1});
    SetEndColorVar({0, 0, 0, 0});
    SetTexture(TextureCache::Shared().AddImage(ImageName));
}

} // namespace Limelight
