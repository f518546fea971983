// The emitter base: the shared random source and its seeding, a particle's randomised start state,
// emission into the pool, stopping, and the timer that drives the subclass's update.
#include "engine/ParticleSystem.h"

#include "engine/support/PointMath.h"
#include "platform/system/Clock.h"
#include "platform/system/Errors.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace Limelight {

ParticleSystem::RandomSource& ParticleSystem::Random() {
    // Truncated to the low 32 bits, read as a signed number.
    static RandomSource random{static_cast<std::int32_t>(static_cast<std::uint32_t>(platform::Clock::Now()))};
    return random;
}

float ParticleSystem::RandomMinus1To1() {
    RandomSource& random = Random();
    const bool negative = random.Next(0, 2) == 0;
    const float value = float(random.NextDouble());
    return negative ? -value : value;
}

ParticleSystem::ParticleSystem(std::int32_t count)
    : timer(std::make_shared<TickScheduler::TickTimer>())
    , totalParticles(count) {
    if (count < 0) {
        throw platform::ArgumentOutOfRangeException(
            "count",
            "ParticleSystem: the particle count must not be negative (got " + std::to_string(count) + ")");
    }
    particles.resize(std::size_t(count));
    // The timer can outlive this emitter inside the scheduler's lists, so the destructor takes the
    // subscription (and the scheduling) back before `this` goes.
    tickSubscription = timer->Tick.Subscribe(
        [this](TickScheduler::TickTimer& sender, const TickEventArgs& args) { OnTimerTick(sender, args); });
}

ParticleSystem::~ParticleSystem() {
    timer->Tick.Unsubscribe(tickSubscription);
    if (scheduled) {
        try {
            TickScheduler::Shared().Unschedule(timer);
        } catch (...) {
            // The timer has no subscriber any more; at worst it ticks idle.
        }
    }
}

void ParticleSystem::InitParticle(Particle& particle) {
    // The order of the random values is fixed: one per step below, in this order.
    particle.position.x = std::trunc(emissionCenter.x + positionVar.x * RandomMinus1To1());
    particle.position.y = std::trunc(emissionCenter.y + positionVar.y * RandomMinus1To1());

    float a = angle + angleVar * RandomMinus1To1();
    a = a * std::numbers::pi_v<float> / 180.0f;
    const float s = speed + speedVar * RandomMinus1To1();
    const platform::CGPoint unit{float(std::cos(double(a))), float(std::sin(double(a)))};
    particle.direction = Support::PointMath::Scale(unit, s);

    particle.radialAccel = radialAccel + radialAccelVar * RandomMinus1To1();
    particle.tangentialAccel = tangentialAccel + tangentialAccelVar * RandomMinus1To1();
    particle.timeToLive = std::max(0.0f, life + lifeVar * RandomMinus1To1());

    Base::ColorF start;
    start.r = startColor.r + startColorVar.r * RandomMinus1To1();
    start.g = startColor.g + startColorVar.g * RandomMinus1To1();
    start.b = startColor.b + startColorVar.b * RandomMinus1To1();
    start.a = startColor.a + startColorVar.a * RandomMinus1To1();
    Base::ColorF end;
    end.r = endColor.r + endColorVar.r * RandomMinus1To1();
    end.g = endColor.g + endColorVar.g * RandomMinus1To1();
    end.b = endColor.b + endColorVar.b * RandomMinus1To1();
    end.a = endColor.a + endColorVar.a * RandomMinus1To1();

    // A lifetime of 0 makes these divisions infinite or NaN; the update removes such a particle before
    // it is drawn.
    const float ttl = particle.timeToLive;
    particle.color = start;
    particle.deltaColor = {(end.r - start.r) / ttl, (end.g - start.g) / ttl, (end.b - start.b) / ttl,
                           (end.a - start.a) / ttl};

    particle.size = std::max(0.0f, startSize + startSizeVar * RandomMinus1To1());
    if (endSize == -1) {
        particle.deltaSize = 0;
    } else {
        const float e = endSize + endSizeVar * RandomMinus1To1();
        particle.deltaSize = (e - particle.size) / ttl;
    }

    particle.rotation = startSpin + startSpinVar * RandomMinus1To1();
    const float endRotation = endSpin + endSpinVar * RandomMinus1To1();
    particle.deltaRotation = (endRotation - particle.rotation) / ttl;

    particle.startPosition = Position();
}

bool ParticleSystem::AddParticle() {
    // `>=` rather than `==`: a TotalParticles lowered below the live count must stop emission, not run
    // the pool past its end.
    if (particleCount >= totalParticles) {
        return false;
    }
    InitParticle(Slot(particleCount));
    ++particleCount;
    return true;
}

void ParticleSystem::StopSystem() {
    active = false;
    elapsed = duration;
    emitCounter = 0;
}

void ParticleSystem::OnEnter() {
    TickScheduler::Shared().Schedule(timer);
    scheduled = true;
    Node::OnEnter();
}

void ParticleSystem::OnExit() {
    TickScheduler::Shared().Unschedule(timer);
    scheduled = false;
    Node::OnExit();
}

void ParticleSystem::OnTimerTick(TickScheduler::TickTimer&, const TickEventArgs& args) {
    Update(args.Delta());
    const bool shows = ShowsParticles();
    if (shows || showedParticles) {
        Picture::MarkChanged();
    }
    showedParticles = shows;
}

bool ParticleSystem::ShowsParticles() const {
    const std::int32_t drawn = std::min(particleIndex, Capacity());
    if (drawn <= 0) {
        return false;
    }
    if (!blendAdditive) {
        return true;
    }
    // Not `a > 0`: a NaN alpha counts as shown, since nobody knows what GL makes of it.
    return std::any_of(particles.begin(), particles.begin() + drawn,
                       [](const Particle& p) { return !(p.color.a <= 0); });
}

ParticleSystem::Particle& ParticleSystem::Slot(std::int32_t index) {
    if (index < 0 || index >= Capacity()) {
        throw platform::IndexOutOfRangeException("ParticleSystem: particle slot " + std::to_string(index) +
                                                     " is outside the pool of " + std::to_string(Capacity()),
                                                 index);
    }
    return particles[std::size_t(index)];
}

} // namespace Limelight
