// The emitter base without GL: construction, the shared random source and its draw order, a particle's
// start state and its random draw count, adding to a full pool, stopping, and the timer that follows
// the emitter's entry into and exit from the running scene.
#include "engine/ParticleSystem.h"

#include "platform/system/Errors.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

namespace {

using Limelight::ParticleSystem;
using Limelight::TickScheduler;
using Particle = ParticleSystem::Particle;

// Counts its updates and the deltas they got; does nothing else.
class CountingEmitter : public ParticleSystem {
public:
    // Passes the count straight to the base, which sizes the particle pool from it.
    explicit CountingEmitter(std::int32_t count)
        : ParticleSystem(count) {}
    // Replaces the base update entirely, so no emission or simulation happens. Each delta is
    // recorded in call order.
    void Update(float dt) override { deltas.push_back(dt); }

    using ParticleSystem::elapsed;
    using ParticleSystem::emitCounter;
    using ParticleSystem::particles;
    using ParticleSystem::timer;
    std::vector<float> deltas;
};

// The shared source counts every draw across all tests, so tests compare differences rather than
// absolute values.
std::uint64_t Draws() {
    return ParticleSystem::Random().Draws();
}

TEST(ParticleSystemTest, ConstructionSetsOnlyTheDocumentedDefaults) {
    CountingEmitter emitter(5);
    EXPECT_EQ(emitter.TotalParticles(), 5);
    // The pool is allocated to its full size at construction, even though no particle is live yet.
    EXPECT_EQ(emitter.particles.size(), 5u);
    EXPECT_EQ(emitter.ParticleCount(), 0);
    EXPECT_TRUE(emitter.Active());
    EXPECT_FALSE(emitter.BlendAdditive());
    EXPECT_TRUE(emitter.BlendFunc().IsDefault());
    EXPECT_EQ(emitter.PositionMode(), Limelight::ParticlePositionMode::KeepPlace);
    EXPECT_FALSE(emitter.ThrowWhenFinished());
    EXPECT_EQ(emitter.Duration(), 0);
    EXPECT_EQ(emitter.EmissionRate(), 0);
    EXPECT_FALSE(emitter.IsFull());
    EXPECT_EQ(emitter.timer->Priority(), 0);
    EXPECT_EQ(emitter.timer->Interval(), 0);
    // Construction attaches exactly one handler to the timer's Tick.
    EXPECT_EQ(emitter.timer->Tick.Count(), 1u);
}

TEST(ParticleSystemTest, NegativeCountIsRefused) {
    // A negative count raises an out-of-range argument error.
    EXPECT_THROW(CountingEmitter(-1), platform::ArgumentOutOfRangeException);
}

TEST(ParticleSystemTest, RandomValueIsAnIntegerSignDrawThenADoubleDraw) {
    // The shared source and a fresh source built with the same seed produce the same sequence, so
    // the reference can predict each value.
    ParticleSystem::Random().Seed(20240611);
    ParticleSystem::RandomSource reference(20240611);
    for (int i = 0; i < 50; ++i) {
        const std::uint64_t before = Draws();
        // An integer draw of 0 from [0, 2) means a negative sign. The second draw, a double, gives
        // the magnitude.
        const bool negative = reference.Next(0, 2) == 0;
        const float magnitude = float(reference.NextDouble());
        const float value = ParticleSystem::RandomMinus1To1();
        ASSERT_EQ(value, negative ? -magnitude : magnitude) << "value " << i;
        // Every value costs exactly two draws, which is the unit the draw-count cases below
        // multiply by.
        ASSERT_EQ(Draws() - before, 2u);
        ASSERT_GE(value, -1.0f);
        ASSERT_LE(value, 1.0f);
    }
}

// Next(min, max) stays in the half-open range [min, max), and both outcomes of [0, 2) occur. An
// empty range such as Next(5, 5) returns min, and a negative seed is accepted.
TEST(ParticleSystemTest, RandomSourceDrawsStayInTheirRanges) {
    ParticleSystem::RandomSource random(-7);
    bool sawZero = false;
    bool sawOne = false;
    for (int i = 0; i < 1000; ++i) {
        const auto n = random.Next(0, 2);
        ASSERT_TRUE(n == 0 || n == 1);
        (n == 0 ? sawZero : sawOne) = true;
        const double d = random.NextDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        const auto wide = random.Next(-3, 4);
        ASSERT_GE(wide, -3);
        ASSERT_LT(wide, 4);
    }
    EXPECT_TRUE(sawZero && sawOne);
    EXPECT_EQ(random.Next(5, 5), 5);
}

struct DrawCountCase {
    const char* name;
    float endSize;
    // The number of random values InitParticle takes; each value is two draws.
    std::uint64_t values;
};

std::ostream& operator<<(std::ostream& out, const DrawCountCase& c) {
    return out << c.name;
}

class InitParticleDraws : public ::testing::TestWithParam<DrawCountCase> {};

TEST_P(InitParticleDraws, TakesOneRandomValuePerStep) {
    CountingEmitter emitter(1);
    emitter.SetStartSize(12);
    emitter.SetEndSize(GetParam().endSize);
    emitter.SetLife(1);
    Particle p;
    const std::uint64_t before = Draws();
    emitter.InitParticle(p);
    // An end size of -1 takes 18 values. Any other end size, including 0, takes a 19th for the end
    // size.
    EXPECT_EQ(Draws() - before, 2 * GetParam().values);
    // -1 means a constant size: the particle keeps the start size of 12 and has no size change.
    if (GetParam().endSize == -1) {
        EXPECT_EQ(p.size, 12);
        EXPECT_EQ(p.deltaSize, 0);
    } else {
        // With a life of 1, the per-second change equals end minus start: 4 gives -8 and 0 gives
        // -12.
        EXPECT_FLOAT_EQ(p.deltaSize, GetParam().endSize - 12);
    }
}

INSTANTIATE_TEST_SUITE_P(ParticleSystemTest, InitParticleDraws,
                         ::testing::Values(DrawCountCase{"EndSizeMinusOne", -1, 18},
                                           DrawCountCase{"EndSizeSet", 4, 19},
                                           DrawCountCase{"EndSizeZero", 0, 19}),
                         testsupport::CaseName());

// A variance of 10.7 spreads x over both signs, and every result is truncated to a whole number
// within [-10, 10].
TEST(ParticleSystemTest, SpawnPositionsAreTruncatedToWholeNumbers) {
    CountingEmitter emitter(1);
    emitter.SetPositionVar({10.7f, 0});
    bool sawNegative = false;
    bool sawPositive = false;
    for (int i = 0; i < 500; ++i) {
        Particle p;
        emitter.InitParticle(p);
        ASSERT_EQ(p.position.x, std::trunc(p.position.x));
        ASSERT_GE(p.position.x, -10);
        ASSERT_LE(p.position.x, 10);
        ASSERT_EQ(p.position.y, 0);
        sawNegative |= p.position.x < 0;
        sawPositive |= p.position.x > 0;
    }
    EXPECT_TRUE(sawNegative && sawPositive);

    emitter.SetPositionVar({0, 0});
    Particle p;
    emitter.InitParticle(p);
    // With no variance, an emitter left at its default position spawns at exactly (0, 0).
    EXPECT_EQ(p.position, (platform::CGPoint{0, 0}));
}

TEST(ParticleSystemTest, StartStateFollowsTheParameters) {
    CountingEmitter emitter(1);
    emitter.SetPosition(30, 40);
    emitter.SetAngle(90);
    emitter.SetSpeed(10);
    emitter.SetLife(2);
    emitter.SetRadialAccel(3);
    emitter.SetStartColor({0.2f, 0.4f, 0.6f, 1});
    emitter.SetEndColor({0.4f, 0.4f, 0, 0});
    emitter.SetStartSize(8);
    emitter.SetEndSize(4);
    Particle p;
    emitter.InitParticle(p);
    // An angle of 90 and a speed of 10 give a direction of roughly (cos 90, sin 90) * 10, that is
    // (0, 10).
    EXPECT_NEAR(p.direction.x, 0, 1e-5);
    EXPECT_FLOAT_EQ(p.direction.y, 10);
    EXPECT_EQ(p.radialAccel, 3);
    EXPECT_EQ(p.timeToLive, 2);
    EXPECT_FLOAT_EQ(p.color.b, 0.6f);
    // Colour and size changes are per second, found as (end - start) / life. Red is (0.4 - 0.2) /
    // 2 = 0.1, blue (0 - 0.6) / 2 = -0.3, alpha (0 - 1) / 2 = -0.5 and size (4 - 8) / 2 = -2.
    EXPECT_FLOAT_EQ(p.deltaColor.r, 0.1f);
    EXPECT_FLOAT_EQ(p.deltaColor.b, -0.3f);
    EXPECT_FLOAT_EQ(p.deltaColor.a, -0.5f);
    EXPECT_FLOAT_EQ(p.deltaSize, -2);
    EXPECT_EQ(p.startPosition, (platform::CGPoint{30, 40}));
}

struct ClampCase {
    const char* name;
    float life;
    float startSize;
    float timeToLive;
    float size;
};

std::ostream& operator<<(std::ostream& out, const ClampCase& c) {
    return out << c.name;
}

class InitParticleClamps : public ::testing::TestWithParam<ClampCase> {};

// A negative or zero life gives a time to live of 0, and a negative start size gives size 0. An
// end size of -1 keeps the size constant.
TEST_P(InitParticleClamps, LifetimeAndStartSizeStopAtZero) {
    CountingEmitter emitter(1);
    emitter.SetLife(GetParam().life);
    emitter.SetStartSize(GetParam().startSize);
    emitter.SetEndSize(-1);
    Particle p;
    emitter.InitParticle(p);
    EXPECT_EQ(p.timeToLive, GetParam().timeToLive);
    EXPECT_EQ(p.size, GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(ParticleSystemTest, InitParticleClamps,
                         ::testing::Values(ClampCase{"NegativeLife", -1, 5, 0, 5},
                                           ClampCase{"ZeroLife", 0, 5, 0, 5},
                                           ClampCase{"NegativeStartSize", 1, -3, 1, 0},
                                           ClampCase{"BothInRange", 0.5f, 2, 0.5f, 2}),
                         testsupport::CaseName());

// Fullness is checked before any particle is started, so a refused addition costs no random draws
// and leaves the count at 2.
TEST(ParticleSystemTest, AddParticleOnAFullEmitterChangesNothing) {
    CountingEmitter emitter(2);
    EXPECT_TRUE(emitter.AddParticle());
    EXPECT_TRUE(emitter.AddParticle());
    EXPECT_TRUE(emitter.IsFull());
    const std::uint64_t before = Draws();
    EXPECT_FALSE(emitter.AddParticle());
    EXPECT_EQ(emitter.ParticleCount(), 2);
    EXPECT_EQ(Draws(), before);
}

// Lowering the limit below the live count keeps the existing two particles and refuses new ones.
TEST(ParticleSystemTest, AddParticleBelowALoweredLimitAddsNothing) {
    CountingEmitter emitter(4);
    emitter.AddParticle();
    emitter.AddParticle();
    emitter.SetTotalParticles(1);
    EXPECT_FALSE(emitter.AddParticle());
    EXPECT_EQ(emitter.ParticleCount(), 2);
}

// Raising the limit does not grow the pool of 1, so the second addition indexes slot 1, raises,
// and leaves the count at 1.
TEST(ParticleSystemTest, AddParticlePastThePoolRaisesIndexOutOfRange) {
    CountingEmitter emitter(1);
    emitter.SetTotalParticles(3);
    EXPECT_TRUE(emitter.AddParticle());
    try {
        emitter.AddParticle();
        FAIL() << "no error";
    } catch (const platform::IndexOutOfRangeException& e) {
        EXPECT_EQ(e.Index(), 1);
    }
    EXPECT_EQ(emitter.ParticleCount(), 1);
}

// Stopping deactivates the emitter, moves elapsed to the duration of 3 and clears the pending
// emission of 0.5.
TEST(ParticleSystemTest, StopSystemEndsEmissionAtTheDuration) {
    CountingEmitter emitter(1);
    emitter.SetDuration(3);
    emitter.emitCounter = 0.5f;
    emitter.StopSystem();
    EXPECT_FALSE(emitter.Active());
    EXPECT_EQ(emitter.elapsed, 3);
    EXPECT_EQ(emitter.emitCounter, 0);
}

// Entry does not update the emitter immediately; the first update comes on the next tick, with
// that tick's delta.
TEST(ParticleSystemTest, TimerRunsUpdatesFromTheTickAfterEntryUntilExit) {
    auto emitter = std::make_shared<CountingEmitter>(1);
    auto& scheduler = TickScheduler::Shared();
    emitter->OnEnter();
    EXPECT_TRUE(emitter->IsRunning());
    EXPECT_TRUE(emitter->deltas.empty());
    scheduler.Tick(0.25f);
    scheduler.Tick(0.5f);
    emitter->OnExit();
    EXPECT_FALSE(emitter->IsRunning());
    // The removal takes effect at the next tick; the emitter is not updated in it.
    scheduler.Tick(1);
    EXPECT_EQ(emitter->deltas, (std::vector<float>{0.25f, 0.5f}));
}

TEST(ParticleSystemTest, SchedulerErrorsPassThroughEntryAndExit) {
    auto emitter = std::make_shared<CountingEmitter>(1);
    // Exiting an emitter that never entered, or entering it twice, passes the scheduler's argument
    // error through.
    EXPECT_THROW(emitter->OnExit(), platform::ArgumentException);
    emitter->OnEnter();
    EXPECT_THROW(emitter->OnEnter(), platform::ArgumentException);
    // Balances the successful entry, so the shared scheduler does not keep this timer for later
    // tests.
    emitter->OnExit();
}

TEST(ParticleSystemTest, DestroyingARunningEmitterReleasesItsTimer) {
    auto emitter = std::make_shared<CountingEmitter>(1);
    std::weak_ptr<TickScheduler::TickTimer> timer = emitter->timer;
    emitter->OnEnter();
    TickScheduler::Shared().Tick(0.1f);
    emitter.reset();
    // The scheduler still holds the timer after the emitter is destroyed, but the destructor has
    // emptied its Tick handlers.
    ASSERT_FALSE(timer.expired());
    EXPECT_TRUE(timer.lock()->Tick.Empty());
    // Ticking must not reach the destroyed emitter, and drops the scheduler's hold on the timer.
    TickScheduler::Shared().Tick(0.1f);
    EXPECT_TRUE(timer.expired());
}

} // namespace
