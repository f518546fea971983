// The abstract base of the particle emitters: a scene-graph node with a fixed pool of particles, the
// emission parameters (each a base value and a variance), the randomised start state of a new particle,
// and a timer of its own that calls the subclass's Update on every scheduler tick while the emitter is
// in a running scene.
#pragma once

#include "engine/Node.h"
#include "engine/ParticlePositionMode.h"
#include "engine/TickScheduler.h"
#include "engine/base/BlendFunc.h"
#include "engine/base/ColorF.h"
#include "platform/coregraphics/CGGeometry.h"
#include "platform/system/Random.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Limelight {

class Texture2D;

class ParticleSystem : public Base::Node {
public:
    // One particle of the pool: 21 floats, filled by InitParticle and reused after the particle dies.
    struct Particle {
        // Relative to the emitter's origin.
        platform::CGPoint position;
        // The emitter node's position (in its parent's space) at birth.
        platform::CGPoint startPosition;
        // Velocity.
        platform::CGPoint direction;
        float radialAccel = 0;
        float tangentialAccel = 0;
        Base::ColorF color;
        // Per second, per channel.
        Base::ColorF deltaColor;
        float size = 0;
        float deltaSize = 0;
        // Spin at birth and its change per second; kept for emitters that draw rotated particles.
        float rotation = 0;
        float deltaRotation = 0;
        // Alive while above 0.
        float timeToLive = 0;
    };

    // The generator all emitters share: the platform's generator, counting its draws. Only the kinds of
    // draws and their order are fixed: every RandomMinus1To1 takes one integer draw, then one double draw.
    class RandomSource {
    public:
        explicit RandomSource(std::int32_t seed)
            : random(static_cast<std::uint32_t>(seed)) {}

        // Restarts the sequence; tests use it to make emission reproducible.
        void Seed(std::int32_t seed) { random = platform::Random(static_cast<std::uint32_t>(seed)); }
        // In [min, max); min when they are equal. min > max raises platform::ArgumentOutOfRangeException.
        std::int32_t Next(std::int32_t min, std::int32_t max) {
            ++draws;
            return random.Next(min, max);
        }
        // In [0, 1).
        double NextDouble() {
            ++draws;
            return random.NextDouble();
        }
        // Draws of either kind since construction, for tests that count them.
        std::uint64_t Draws() const { return draws; }

    private:
        platform::Random random;
        std::uint64_t draws = 0;
    };

    ~ParticleSystem() override;

    // Seeded once, on first use, from the low 32 bits of the platform clock's local time in 100-ns ticks.
    static RandomSource& Random();
    // In [-1, 1]: a sign from an integer draw in [0, 2) (0 is negative), then a double draw narrowed to
    // float.
    static float RandomMinus1To1();

    // Gives `particle` a new randomised start state: 19 random values, 18 when EndSize is -1.
    void InitParticle(Particle& particle);
    // Initialises the next free slot and makes it live; false (and no random draws) when the emitter is
    // full. A slot beyond the pool raises platform::IndexOutOfRangeException.
    bool AddParticle();
    // Ends emission; live particles finish their lives.
    void StopSystem();

    // Emits, moves, ages, removes and prepares the particles for drawing. Called once per scheduler tick.
    virtual void Update(float dt) = 0;

    // Schedules the timer with the shared scheduler, so updates start at the next tick. Scheduler errors
    // pass through and leave the emitter as it was.
    void OnEnter() override;
    // Unschedules the timer; pool and counters stay, so re-entering continues.
    void OnExit() override;

    const std::shared_ptr<Texture2D>& Texture() const { return texture.Get(); }
    void SetTexture(std::shared_ptr<Texture2D> value) { texture = std::move(value); }
    bool Active() const { return active; }
    void SetActive(bool value) { active = value; }
    std::int32_t ParticleCount() const { return particleCount; }
    void SetParticleCount(std::int32_t value) { particleCount = value; }
    platform::CGPoint Gravity() const { return gravity; }
    void SetGravity(platform::CGPoint value) { gravity = value; }
    // Seconds of emission before the emitter stops; -1 is endless.
    float Duration() const { return duration; }
    void SetDuration(float value) { duration = value; }
    platform::CGPoint EmissionCenter() const { return emissionCenter; }
    platform::CGPoint PositionVar() const { return positionVar; }
    void SetPositionVar(platform::CGPoint value) { positionVar = value; }
    float Life() const { return life; }
    void SetLife(float value) { life = value; }
    float LifeVar() const { return lifeVar; }
    void SetLifeVar(float value) { lifeVar = value; }
    // Degrees; 0 points along +x, 90 along +y.
    float Angle() const { return angle; }
    void SetAngle(float value) { angle = value; }
    float AngleVar() const { return angleVar; }
    void SetAngleVar(float value) { angleVar = value; }
    float Speed() const { return speed; }
    void SetSpeed(float value) { speed = value; }
    float SpeedVar() const { return speedVar; }
    void SetSpeedVar(float value) { speedVar = value; }
    float TangentialAccel() const { return tangentialAccel; }
    float TangentialAccelVar() const { return tangentialAccelVar; }
    float RadialAccel() const { return radialAccel; }
    void SetRadialAccel(float value) { radialAccel = value; }
    float RadialAccelVar() const { return radialAccelVar; }
    void SetRadialAccelVar(float value) { radialAccelVar = value; }
    float StartSize() const { return startSize; }
    void SetStartSize(float value) { startSize = value; }
    float StartSizeVar() const { return startSizeVar; }
    void SetStartSizeVar(float value) { startSizeVar = value; }
    // -1 keeps every particle at its start size.
    float EndSize() const { return endSize; }
    void SetEndSize(float value) { endSize = value; }
    float EndSizeVar() const { return endSizeVar; }
    Base::ColorF StartColor() const { return startColor; }
    void SetStartColor(Base::ColorF value) { startColor = value; }
    Base::ColorF StartColorVar() const { return startColorVar; }
    void SetStartColorVar(Base::ColorF value) { startColorVar = value; }
    Base::ColorF EndColor() const { return endColor; }
    void SetEndColor(Base::ColorF value) { endColor = value; }
    Base::ColorF EndColorVar() const { return endColorVar; }
    void SetEndColorVar(Base::ColorF value) { endColorVar = value; }
    float StartSpin() const { return startSpin; }
    float StartSpinVar() const { return startSpinVar; }
    float EndSpin() const { return endSpin; }
    float EndSpinVar() const { return endSpinVar; }
    // Particles per second.
    float EmissionRate() const { return emissionRate; }
    void SetEmissionRate(float value) { emissionRate = value; }
    // The limit of live particles; setting it does not resize the pool.
    std::int32_t TotalParticles() const { return totalParticles; }
    void SetTotalParticles(std::int32_t value) { totalParticles = value; }
    // Used when not additive.
    Base::BlendFunc BlendFunc() const { return blendFunc; }
    void SetBlendFunc(Base::BlendFunc value) { blendFunc = value; }
    bool BlendAdditive() const { return blendAdditive; }
    void SetBlendAdditive(bool value) { blendAdditive = value; }
    ParticlePositionMode PositionMode() const { return positionMode; }
    void SetPositionMode(ParticlePositionMode value) { positionMode = value; }
    // When set, the update raises platform::NotImplementedException as it removes the last live particle.
    bool ThrowWhenFinished() const { return throwWhenFinished; }
    void SetThrowWhenFinished(bool value) { throwWhenFinished = value; }

    bool IsFull() const { return particleCount == totalParticles; }

protected:
    // A pool of `count` particles; raises platform::ArgumentOutOfRangeException for a negative count.
    explicit ParticleSystem(std::int32_t count);

    // Update, then marks the picture changed while it shows a particle, and once more after the last
    // shown one went: the update is what moves, recolours and removes the drawn particles.
    void OnTimerTick(TickScheduler::TickTimer& sender, const TickEventArgs& args);
    // Whether the particles the last update prepared add anything to the picture: any at all, but under
    // additive blending only those with some alpha (one without adds nothing to any pixel). The pool's
    // colours are the drawn ones.
    bool ShowsParticles() const;

    // The pool slot `index`; raises platform::IndexOutOfRangeException outside the pool, which only
    // TotalParticles or ParticleCount set past the pool's size can cause.
    Particle& Slot(std::int32_t index);
    std::int32_t Capacity() const { return std::int32_t(particles.size()); }

    std::shared_ptr<TickScheduler::TickTimer> timer;
    // Entries 0 to particleCount - 1 are the live particles.
    std::vector<Particle> particles;
    Drawn<std::shared_ptr<Texture2D>> texture;
    // Emission time so far.
    float elapsed = 0;
    // Emission time not yet turned into particles.
    float emitCounter = 0;
    // How many particles the last update prepared for drawing.
    std::int32_t particleIndex = 0;
    bool active = true;
    std::int32_t particleCount = 0;
    platform::CGPoint gravity;
    float duration = 0;
    platform::CGPoint emissionCenter;
    platform::CGPoint positionVar;
    float life = 0;
    float lifeVar = 0;
    float angle = 0;
    float angleVar = 0;
    float speed = 0;
    float speedVar = 0;
    float tangentialAccel = 0;
    float tangentialAccelVar = 0;
    float radialAccel = 0;
    float radialAccelVar = 0;
    float startSize = 0;
    float startSizeVar = 0;
    float endSize = 0;
    float endSizeVar = 0;
    Base::ColorF startColor;
    Base::ColorF startColorVar;
    Base::ColorF endColor;
    Base::ColorF endColorVar;
    float startSpin = 0;
    float startSpinVar = 0;
    float endSpin = 0;
    float endSpinVar = 0;
    float emissionRate = 0;
    std::int32_t totalParticles;
    Drawn<Base::BlendFunc> blendFunc;
    Drawn<bool> blendAdditive{false};
    ParticlePositionMode positionMode = ParticlePositionMode::KeepPlace;
    bool throwWhenFinished = false;

private:
    TickScheduler::TickTimer::TickEvent::Token tickSubscription = 0;
    // Whether OnEnter scheduled the timer and OnExit has not yet unscheduled it.
    bool scheduled = false;
    // ShowsParticles after the last update.
    bool showedParticles = false;
};

} // namespace Limelight
