// How particles are drawn when their emitter node moves: left where they were born, or carried along.
// The update tells only KeepPlace (0) from every other value.
#pragma once

#include <cstdint>

namespace Limelight {

enum class ParticlePositionMode : std::int32_t {
    // The emitter's movement since a particle's birth is taken off its drawn position.
    KeepPlace = 0,
    // Particles are drawn at their own position in the emitter's space and move with it.
    FollowEmitter = 1,
};

} // namespace Limelight
