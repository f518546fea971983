// The concrete emitter: its update emits at the emission rate, stops after the duration, moves, colours,
// resizes, ages and removes the particles and uploads the live ones as 28-byte PointSprite records into
// one GL buffer; its draw shows them all in one call as textured point sprites.
#pragma once

#include "engine/ParticleSystem.h"
#include "engine/base/PointSprite.h"
#include "engine/support/GLBuffer.h"

#include <cstdint>
#include <vector>

namespace Limelight {

class PointParticleSystem : public ParticleSystem {
public:
    // Needs a current GL context for its vertex buffer; raises platform::InvalidOperationException when
    // none can be generated and platform::ArgumentOutOfRangeException for a negative count.
    explicit PointParticleSystem(std::int32_t count);

    // Allocates nothing: the pool and the vertex array were sized at construction. Raises
    // platform::NotImplementedException on emptying with ThrowWhenFinished set (before the upload), and
    // platform::IndexOutOfRangeException for a slot outside the pool.
    void Update(float dt) override;

    // Expects blending on with the resting pair (GL_ONE, GL_ONE_MINUS_SRC_ALPHA) and leaves it so; turns
    // on texturing, point sprites and the arrays only for its own draw. Raises
    // platform::InvalidOperationException, before any GL call, when no texture is set.
    void Draw() override;

protected:
    // The vertices of the live particles in pool order; entries 0 to particleIndex - 1 are valid after an
    // update.
    std::vector<Base::PointSprite> sprites;
    Support::GLBuffer vertexBuffer;
};

} // namespace Limelight
