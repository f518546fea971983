// What a glow shows, for the benchmarks' counters: the particles drawn on the 320 x 480 screen, and how
// long a glow must run before its particle count is steady.
#pragma once

#include "engine/PointParticleSystem.h"

#include <cstdint>

namespace bench {

// The particles of the last update whose drawn centre lies on the screen, for an emitter whose parent
// sits at the screen's origin, unscaled and unrotated (a bare emitter, or the toy's gadget layer).
std::int32_t ParticlesOnScreen(const Limelight::PointParticleSystem& emitter);

// Frames of 1/60 s after which the emitter's particle count is steady: twice its longest lifetime, so
// that the first burst has died and every live particle was born into the running glow.
int FramesUntilSteady(const Limelight::ParticleSystem& emitter);

// At least this share of the pool on screen makes a full glow.
constexpr double FullGlowShare = 0.9;

} // namespace bench
