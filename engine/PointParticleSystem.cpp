// The per-tick simulation and upload of the point-sprite emitter and its one-call draw.
#include "engine/PointParticleSystem.h"

#include "engine/Texture2D.h"
#include "engine/support/PointMath.h"
#include "platform/system/Errors.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace Limelight {

namespace {

constexpr GLsizei SpriteStride = sizeof(Base::PointSprite);

const void* BufferOffset(std::size_t offset) {
    return reinterpret_cast<const void*>(offset);
}

} // namespace

PointParticleSystem::PointParticleSystem(std::int32_t count)
    : ParticleSystem(count)
    , sprites(std::size_t(totalParticles))
    , vertexBuffer(Support::GLBuffer::Generate()) {
    if (!vertexBuffer) {
        throw platform::InvalidOperationException(
            "PointParticleSystem: glGenBuffers gave no buffer name; is a GL context current?");
    }
}

void PointParticleSystem::Update(float dt) {
    if (active && emissionRate != 0) {
        const float rate = 1.0f / emissionRate;
        emitCounter += dt;
        // Strictly greater: a counter of exactly one period waits for the next update. `<` rather than
        // `!=` so that a TotalParticles lowered below the live count cannot keep the loop going.
        while (particleCount < totalParticles && emitCounter > rate) {
            AddParticle();
            emitCounter -= rate;
        }
        elapsed += dt;
        if (duration != -1 && elapsed >= duration) {
            StopSystem();
        }
    }

    particleIndex = 0;
    const platform::CGPoint current = Position();
    while (particleIndex < particleCount) {
        Particle& p = Slot(particleIndex);
        // NaN lifetimes fail this test too and count as dead.
        if (p.timeToLive > 0) {
            platform::CGPoint radial{0, 0};
            if (p.position.x != 0 || p.position.y != 0) {
                radial = Support::PointMath::Normalize(p.position);
            }
            platform::CGPoint tangential{-radial.y, radial.x};
            tangential = Support::PointMath::Scale(tangential, p.tangentialAccel);
            radial = Support::PointMath::Scale(radial, p.radialAccel);

            platform::CGPoint accel{radial.x + tangential.x + gravity.x, radial.y + tangential.y + gravity.y};
            accel = Support::PointMath::Scale(accel, dt);
            p.direction.x += accel.x;
            p.direction.y += accel.y;
            const platform::CGPoint step = Support::PointMath::Scale(p.direction, dt);
            p.position.x += step.x;
            p.position.y += step.y;

            p.color.r += p.deltaColor.r * dt;
            p.color.g += p.deltaColor.g * dt;
            p.color.b += p.deltaColor.b * dt;
            p.color.a += p.deltaColor.a * dt;
            p.size = std::max(0.0f, p.size + p.deltaSize * dt);
            p.timeToLive -= dt;

            platform::CGPoint drawn = p.position;
            if (positionMode == ParticlePositionMode::KeepPlace) {
                // The plain difference of node positions: the node's scale and rotation are not applied.
                drawn.x = p.position.x - (current.x - p.startPosition.x);
                drawn.y = p.position.y - (current.y - p.startPosition.y);
            }
            // Slot() has checked the index against the pool, which is as long as `sprites`.
            Base::PointSprite& sprite = sprites[std::size_t(particleIndex)];
            sprite.position = {drawn.x, drawn.y};
            sprite.color = p.color;
            sprite.size = p.size;
            ++particleIndex;
        } else {
            // Swap with the last live particle and look at this slot again.
            std::swap(p, Slot(particleCount - 1));
            --particleCount;
            if (particleCount == 0 && throwWhenFinished) {
                throw platform::NotImplementedException(
                    "PointParticleSystem: the last live particle has died");
            }
        }
    }

    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer.Name());
    // particleIndex equals particleCount here; it is never negative, whatever ParticleCount was set to.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(particleIndex) * SpriteStride, sprites.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void PointParticleSystem::Draw() {
    if (texture.Get() == nullptr) {
        throw platform::InvalidOperationException("PointParticleSystem::Draw: no texture is set");
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture.Get()->Name());
    glEnable(GL_POINT_SPRITE_OES);
    glTexEnvi(GL_POINT_SPRITE_OES, GL_COORD_REPLACE_OES, GL_TRUE);

    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer.Name());
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, SpriteStride, BufferOffset(offsetof(Base::PointSprite, position)));
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, SpriteStride, BufferOffset(offsetof(Base::PointSprite, color)));
    glEnableClientState(GL_POINT_SIZE_ARRAY_OES);
    glPointSizePointerOES(GL_FLOAT, SpriteStride, BufferOffset(offsetof(Base::PointSprite, size)));

    bool blendChanged = false;
    if (blendAdditive) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        blendChanged = true;
    } else if (!blendFunc->IsDefault()) {
        glBlendFunc(GLenum(blendFunc->src), GLenum(blendFunc->dst));
        blendChanged = true;
    }

    glDrawArrays(GL_POINTS, 0, particleIndex);

    if (blendChanged) {
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableClientState(GL_POINT_SIZE_ARRAY_OES);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_POINT_SPRITE_OES);
}

} // namespace Limelight
