// The point-sprite emitter on a real GL context: the emission rule and its counts, stopping and the
// one-update restart, the simulation's drawn positions, swap removal, the uploaded buffer size, the
// finishing and out-of-range errors, and the draw's blending and the GL state it leaves.
#include "tests/engine/ParticleTestSupport.h"

#include "platform/quartz/EglContext.h"
#include "platform/system/Errors.h"
#include "tests/support/CaseName.h"

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

namespace {

using Limelight::ParticlePositionMode;
using Limelight::TextureCache;
using particletest::GlowProbe;
using particletest::ParticleGLTest;
using particletest::PointProbe;
using testsupport::PixelNear;
using testsupport::Rgba;

// One sixtieth of a second, the step most tests use for an update.
constexpr float Frame = 1.0f / 60.0f;
// The size in bytes that one live particle adds to the uploaded buffer; buffer sizes are checked
// as a count of particles times this.
constexpr GLint SpriteBytes = 28;

class PointParticleSystemTest : public ParticleGLTest {
protected:
    // An endless emitter whose particles stand still at the emitter's origin for `life` seconds.
    static std::unique_ptr<PointProbe> StillEmitter(int count, float rate, float life) {
        auto e = std::make_unique<PointProbe>(count);
        e->SetEmissionRate(rate);
        // A duration of -1 keeps the emitter running; the restart test sees it stay active with
        // it.
        e->SetDuration(-1);
        e->SetLife(life);
        e->SetEndSize(-1);
        return e;
    }
};

TEST_F(PointParticleSystemTest, GlowEmitsElevenTwelveTwelveUntilFull) {
    GlowProbe glow;
    // Long lives, so that no particle dies while the pool fills.
    glow.SetLife(100);
    // No variance, so every particle lives the full 100 seconds.
    glow.SetLifeVar(0);
    std::vector<int> emitted;
    // Thirty updates fill the pool: ten rounds of 11 + 12 + 12 make 350. The last two updates emit
    // nothing, because the pool is full.
    for (int i = 0; i < 32; ++i) {
        const int before = glow.ParticleCount();
        glow.Update(Frame);
        emitted.push_back(glow.ParticleCount() - before);
    }
    std::vector<int> expected;
    for (int i = 0; i < 10; ++i) {
        expected.insert(expected.end(), {11, 12, 12});
    }
    expected.insert(expected.end(), {0, 0});
    EXPECT_EQ(emitted, expected);
    EXPECT_TRUE(glow.IsFull());
    EXPECT_EQ(glow.ParticleCount(), 350);
}

TEST_F(PointParticleSystemTest, CounterOfExactlyOnePeriodEmitsNothing) {
    // A rate of 4 means one particle every 0.25 seconds.
    auto e = StillEmitter(10, 4, 1); // one particle every 0.25 s, exact in binary
    // The counter reaches exactly one period, 0.25, which is not yet enough to emit; the counter
    // keeps the 0.25.
    e->Update(0.25f);
    EXPECT_EQ(e->ParticleCount(), 0);
    EXPECT_EQ(e->emitCounter, 0.25f);
    // 0.25 + 0.125 = 0.375 passes the period: one particle is born and 0.125 remains in the
    // counter.
    e->Update(0.125f);
    EXPECT_EQ(e->ParticleCount(), 1);
    EXPECT_EQ(e->emitCounter, 0.125f);
}

TEST_F(PointParticleSystemTest, FullPoolKeepsCountingAndRefillsInOneBurst) {
    // A rate of 64 means 8 particles per 0.125 second update, more than the pool of 5 can take, so
    // the first update fills it.
    auto e = StillEmitter(5, 64, 0.5f); // times exact in binary
    e->SetLifeVar(0);
    e->Update(0.125f);
    EXPECT_EQ(e->ParticleCount(), 5);
    float counter = e->emitCounter;
    // Born with 0.5 s and aged 0.125 s per update, including the first: all are removed in the fifth.
    for (int i = 0; i < 4; ++i) {
        e->Update(0.125f);
        // While the pool is full the counter keeps growing instead of being dropped.
        EXPECT_GT(e->emitCounter, counter);
        counter = e->emitCounter;
    }
    EXPECT_EQ(e->ParticleCount(), 0);
    EXPECT_EQ(e->BufferSize(), 0);
    // The counter built up while the pool was full refills all 5 slots in a single update.
    e->Update(0.125f);
    EXPECT_EQ(e->ParticleCount(), 5);
    EXPECT_EQ(e->BufferSize(), 5 * SpriteBytes);
}

TEST_F(PointParticleSystemTest, DefaultEmitterNeverEmitsNorStops) {
    // Constructed with no rate set: it emits nothing, its elapsed time stays 0, and it does not
    // stop.
    PointProbe e(3);
    for (int i = 0; i < 5; ++i) {
        e.Update(Frame);
    }
    EXPECT_EQ(e.ParticleCount(), 0);
    EXPECT_EQ(e.elapsed, 0);
    EXPECT_TRUE(e.Active());
}

TEST_F(PointParticleSystemTest, ZeroDurationStopsInTheFirstUpdateAfterEmitting) {
    PointProbe e(10);
    e.SetEmissionRate(100);
    e.SetLife(1);
    // Duration is left at its default here. Rate 100 over 0.035 seconds gives 3 particles, and the
    // emitter stops in the same update with its elapsed time and counter reset to 0.
    e.Update(0.035f);
    EXPECT_EQ(e.ParticleCount(), 3);
    EXPECT_FALSE(e.Active());
    EXPECT_EQ(e.elapsed, 0);
    EXPECT_EQ(e.emitCounter, 0);
}

TEST_F(PointParticleSystemTest, RestartAfterStopEmitsForOneMoreUpdateOnly) {
    auto e = StillEmitter(100, 100, 10);
    e->SetDuration(0.05f);
    e->Update(0.02f);
    e->Update(0.02f);
    EXPECT_TRUE(e->Active());
    // The third step brings the elapsed time to 0.06, past the duration of 0.05, so the emitter
    // stops, and its elapsed time reads as 0.05.
    e->Update(0.02f);
    EXPECT_FALSE(e->Active());
    EXPECT_EQ(e->elapsed, 0.05f);
    const int stopped = e->ParticleCount();
    // Particles live 10 seconds, so none die, and a stopped emitter adds none.
    e->Update(0.02f);
    EXPECT_EQ(e->ParticleCount(), stopped);

    // Reactivated while the elapsed time is still at the duration, it emits for this one update
    // and then stops again.
    e->SetActive(true);
    e->Update(0.03f);
    EXPECT_GT(e->ParticleCount(), stopped);
    EXPECT_FALSE(e->Active());
    const int restarted = e->ParticleCount();
    e->SetActive(true);
    // With the duration endless it stays active, and two updates of 0.03 seconds at rate 100 add
    // more than 3.
    e->SetDuration(-1);
    e->Update(0.03f);
    e->Update(0.03f);
    EXPECT_TRUE(e->Active());
    EXPECT_GT(e->ParticleCount(), restarted + 3);
}

TEST_F(PointParticleSystemTest, StoppedEmitterFinishesItsParticlesAndUploadsAnEmptyBuffer) {
    auto e = StillEmitter(4, 1000, 0.05f);
    e->SetLifeVar(0);
    e->Update(Frame);
    // The first frame filled all 4 slots with 0.05 seconds to live. After one more frame (about
    // 0.033 seconds of age) they are still live and drawn; two more frames use up their life.
    e->StopSystem();
    e->Update(Frame);
    EXPECT_EQ(e->ParticleCount(), 4);
    EXPECT_EQ(e->particleIndex, 4);
    e->Update(Frame);
    e->Update(Frame);
    EXPECT_EQ(e->ParticleCount(), 0);
    EXPECT_EQ(e->BufferSize(), 0);
}

struct ModeCase {
    const char* name;
    ParticlePositionMode mode;
    // The x that the sprite buffer draws the particle at, while the particle's own position stays
    // at the origin.
    float drawnX;
};

std::ostream& operator<<(std::ostream& out, const ModeCase& c) {
    return out << c.name;
}

class PositionModeTest : public PointParticleSystemTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(PositionModeTest, EmitterMovedAfterBirth) {
    auto e = StillEmitter(1, 1000, 10);
    e->SetPositionMode(GetParam().mode);
    e->SetPosition(50, 20);
    e->Update(Frame);
    e->SetPosition(60, 20);
    // An update of zero seconds rebuilds the drawn sprites without ageing anything. The emitter
    // moved from x 50 to x 60 after the birth: KeepPlace draws the particle at -10, while
    // FollowEmitter and an unknown mode value draw it at 0.
    e->Update(0);
    EXPECT_EQ(e->particles[0].position, (platform::CGPoint{0, 0}));
    EXPECT_EQ(e->sprites[0].position.x, GetParam().drawnX);
    EXPECT_EQ(e->sprites[0].position.y, 0);
}

INSTANTIATE_TEST_SUITE_P(PointParticleSystemTest, PositionModeTest,
                         ::testing::Values(ModeCase{"KeepPlace", ParticlePositionMode::KeepPlace, -10},
                                           ModeCase{"FollowEmitter", ParticlePositionMode::FollowEmitter, 0},
                                           ModeCase{"AnyOtherValue", ParticlePositionMode(7), 0}),
                         testsupport::CaseName());

TEST_F(PointParticleSystemTest, ParticlesMoveColourAndAgeEachUpdate) {
    auto e = StillEmitter(1, 1000, 2);
    e->SetLifeVar(0);
    e->SetAngle(0);
    e->SetSpeed(6);
    e->SetGravity({0, -12});
    e->SetRadialAccel(30);
    e->SetStartColor({1, 0, 0, 1});
    e->SetEndColor({0, 0, 1, 1});
    e->SetStartSize(10);
    e->SetEndSize(6);
    // Half a second of a 2 second life. Speed 6 at angle 0 gives a direction of (6, 0), and
    // gravity adds -12 × 0.5 = -6 to y. The position moves by direction × 0.5 to (3, -3). A
    // quarter of the life has passed, so red 1 → 0.75, blue 0 → 0.25, and size 10 → 9.
    e->Update(0.5f);
    // Born at the origin: no radial push in the first step, only gravity.
    const auto& p = e->particles[0];
    EXPECT_FLOAT_EQ(p.direction.x, 6);
    EXPECT_FLOAT_EQ(p.direction.y, -6);
    EXPECT_FLOAT_EQ(p.position.x, 3);
    EXPECT_FLOAT_EQ(p.position.y, -3);
    EXPECT_FLOAT_EQ(p.color.r, 0.75f);
    EXPECT_FLOAT_EQ(p.color.b, 0.25f);
    EXPECT_FLOAT_EQ(p.size, 9);
    EXPECT_FLOAT_EQ(p.timeToLive, 1.5f);
    EXPECT_FLOAT_EQ(e->sprites[0].size, 9);
    EXPECT_FLOAT_EQ(e->sprites[0].color.r, 0.75f);
    // Now off the origin the radial acceleration pushes outwards along the unit direction.
    e->Update(0.5f);
    const float unit = 0.7071068f * (1 - 0.0017f);
    // The position (3, -3) points down and right, so half a second of the radial push of 30 adds
    // along that diagonal; the tolerance covers the approximate unit length.
    EXPECT_NEAR(p.direction.x, 6 + 30 * unit * 0.5f, 0.05f);
    EXPECT_NEAR(p.direction.y, -6 + (-30 * unit - 12) * 0.5f, 0.05f);
}

struct RemovalCase {
    const char* name;
    // Set directly after each birth. Particle i is placed at x = i, so the x it is drawn at says
    // which particle it is.
    std::vector<float> lifetimes;
    // The particles still drawn, by their index at the start, in drawing order.
    std::vector<float> drawn;
};

std::ostream& operator<<(std::ostream& out, const RemovalCase& c) {
    return out << c.name;
}

class SwapRemovalTest : public PointParticleSystemTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(SwapRemovalTest, DeadParticleTakesTheLastLiveOnesPlace) {
    const auto& lifetimes = GetParam().lifetimes;
    PointProbe e(int(lifetimes.size()));
    e.SetLife(1);
    for (std::size_t i = 0; i < lifetimes.size(); ++i) {
        ASSERT_TRUE(e.AddParticle());
        e.particles[i].position = {float(i), 0};
        e.particles[i].timeToLive = lifetimes[i];
    }
    // A zero-second update only removes dead particles: a lifetime of zero, below zero or NaN
    // counts as dead, and the last live particle moves into the dead one's slot. For example, {0,
    // 1, 1} is drawn as {2, 1}.
    e.Update(0);
    std::vector<float> drawn;
    // Only the first particleIndex sprites are live; any slots after them are stale.
    for (int i = 0; i < e.particleIndex; ++i) {
        drawn.push_back(e.sprites[std::size_t(i)].position.x);
    }
    EXPECT_EQ(drawn, GetParam().drawn);
    EXPECT_EQ(e.ParticleCount(), int(drawn.size()));
    EXPECT_EQ(e.BufferSize(), GLint(drawn.size()) * SpriteBytes);
}

const float NaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(PointParticleSystemTest, SwapRemovalTest,
                         ::testing::Values(RemovalCase{"MiddleDies", {1, 0, 1}, {0, 2}},
                                           RemovalCase{"FirstDies", {0, 1, 1}, {2, 1}},
                                           RemovalCase{"LastDies", {1, 1, 0}, {0, 1}},
                                           RemovalCase{"FirstAndLastDie", {0, 1, 0}, {1}},
                                           RemovalCase{"AllDie", {0, -1, 0}, {}},
                                           RemovalCase{"NaNLifetimeIsDead", {NaN, 1, 1}, {2, 1}}),
                         testsupport::CaseName());

TEST_F(PointParticleSystemTest, ParticleBornWithZeroLifetimeIsNeverDrawn) {
    // A life of zero means each particle born in an update is also removed in it, so nothing is
    // counted, drawn or uploaded, and the cleared pixel stays transparent black.
    auto e = StillEmitter(4, 1000, 0);
    e->SetStartSize(30);
    e->SetStartColor({1, 1, 1, 1});
    e->SetEndColor({1, 1, 1, 1});
    e->SetTexture(TextureCache::Shared().AddImage(Limelight::GlowParticleSystem::ImageName));
    e->SetPosition(160, 240);
    e->Update(Frame);
    EXPECT_EQ(e->ParticleCount(), 0);
    EXPECT_EQ(e->particleIndex, 0);
    EXPECT_EQ(e->BufferSize(), 0);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    e->Visit();
    EXPECT_THAT(ReadPixel(160, 240), PixelNear(Rgba{0, 0, 0, 0}, 0));
}

TEST_F(PointParticleSystemTest, BufferHoldsExactlyTheLiveParticles) {
    GlowProbe glow;
    // The sprite array is sized to the whole pool of 350, but the GL buffer is checked after each
    // of the 90 updates to hold only the live particles.
    EXPECT_EQ(glow.sprites.size(), 350u);
    for (int i = 0; i < 90; ++i) {
        glow.Update(Frame);
        ASSERT_EQ(glow.particleIndex, glow.ParticleCount());
        ASSERT_EQ(PointProbe::BufferSizeOf(glow.VertexBufferName()), glow.ParticleCount() * SpriteBytes);
    }
    EXPECT_GT(glow.ParticleCount(), 100);
}

TEST_F(PointParticleSystemTest, EmptyingWithThrowWhenFinishedRaisesBeforeTheUpload) {
    auto e = StillEmitter(2, 1000, 0.01f);
    e->SetLifeVar(0);
    e->SetThrowWhenFinished(true);
    e->Update(0.005f);
    ASSERT_EQ(e->ParticleCount(), 2);
    e->StopSystem();
    // Lives of 0.01 seconds have run out, yet the particles are still drawn in this update.
    e->Update(0.02f); // still drawn once after the lifetime runs out
    EXPECT_EQ(e->particleIndex, 2);
    // The update that empties the emitter throws, after the count and index fall to 0 but before
    // the upload: the buffer still has the size of the last two particles.
    EXPECT_THROW(e->Update(0.02f), platform::NotImplementedException);
    EXPECT_EQ(e->ParticleCount(), 0);
    EXPECT_EQ(e->particleIndex, 0);
    EXPECT_EQ(e->BufferSize(), 2 * SpriteBytes);
}

TEST_F(PointParticleSystemTest, SlotsPastThePoolRaiseIndexOutOfRange) {
    auto e = StillEmitter(2, 1000, 1);
    // A count of 3 past the pool of 2 throws, and so does a total of 4 above it; afterwards the
    // pool's 2 particles remain.
    e->SetParticleCount(3);
    EXPECT_THROW(e->Update(Frame), platform::IndexOutOfRangeException);
    e->SetParticleCount(0);
    e->SetTotalParticles(4);
    EXPECT_THROW(e->Update(Frame), platform::IndexOutOfRangeException);
    EXPECT_EQ(e->ParticleCount(), 2);
}

TEST_F(PointParticleSystemTest, LoweredTotalStopsEmissionWithoutRunningPastThePool) {
    auto e = StillEmitter(5, 1000, 10);
    e->Update(Frame);
    ASSERT_EQ(e->ParticleCount(), 5);
    // A total below the 5 live particles stops new births without throwing and without removing
    // any of the live ones.
    e->SetTotalParticles(2);
    e->Update(Frame);
    EXPECT_EQ(e->ParticleCount(), 5);
}

struct BlendCase {
    const char* name;
    bool additive;
    Limelight::Base::BlendFunc blendFunc;
    Rgba expected;
};

std::ostream& operator<<(std::ostream& out, const BlendCase& c) {
    return out << c.name;
}

class DrawBlendTest : public PointParticleSystemTest, public ::testing::WithParamInterface<BlendCase> {};

// One half-transparent green particle over a dark red background shows which pair blended it.
TEST_P(DrawBlendTest, BlendsWithItsPairAndLeavesTheRestingState) {
    auto e = StillEmitter(1, 1000, 10);
    e->SetStartSize(16);
    e->SetStartColor({0, 0.5f, 0, 0.5f});
    e->SetEndColor({0, 0.5f, 0, 0.5f});
    e->SetBlendAdditive(GetParam().additive);
    e->SetBlendFunc(GetParam().blendFunc);
    e->SetTexture(TextureCache::Shared().AddImage(Limelight::GlowParticleSystem::ImageName));
    e->SetPosition(100, 100);
    e->Update(Frame);
    glClearColor(0.5f, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Current colour set to white, so the check below shows the draw leaves it that way.
    glColor4f(1, 1, 1, 1);
    e->Visit();

    EXPECT_THAT(ReadPixel(100, 100), PixelNear(GetParam().expected, 2));
    // Twenty pixels right of the 16 pixel sprite the dark red background is untouched.
    EXPECT_THAT(ReadPixel(120, 100), PixelNear(Rgba{128, 0, 0, 255}, 1));
    GLint src = 0, dst = 0, buffer = -1;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    // Whatever pair blended the particle, the draw ends with the pair GL_ONE,
    // GL_ONE_MINUS_SRC_ALPHA and with no array buffer bound.
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(buffer, 0);
    for (GLenum cap :
         {GL_TEXTURE_2D, GL_POINT_SPRITE_OES, GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_POINT_SIZE_ARRAY_OES}) {
        EXPECT_FALSE(glIsEnabled(cap)) << std::hex << cap;
    }
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    // The components add up to the 4 of the white set above.
    EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(
    PointParticleSystemTest, DrawBlendTest,
    ::testing::Values(BlendCase{"Additive", true, {}, Rgba{128, 64, 0, 255}},
                      BlendCase{"AdditiveOverridesItsPair", true, {GL_ONE, GL_ZERO}, Rgba{128, 64, 0, 255}},
                      BlendCase{"DefaultPair", false, {}, Rgba{64, 128, 0, 255}},
                      BlendCase{"OwnPair", false, {GL_ONE, GL_ZERO}, Rgba{0, 128, 0, 128}}),
    testsupport::CaseName());

TEST_F(PointParticleSystemTest, DefaultPairMakesNoBlendCall) {
    auto e = StillEmitter(1, 1000, 10);
    e->SetTexture(TextureCache::Shared().AddImage(Limelight::GlowParticleSystem::ImageName));
    e->Update(Frame);
    // A pair that is easy to recognise; the default pair leaves it in place because the draw makes
    // no blend call.
    glBlendFunc(GL_ZERO, GL_ONE);
    e->Draw();
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_ZERO);
    EXPECT_EQ(dst, GL_ONE);
}

TEST_F(PointParticleSystemTest, DrawWithoutTextureRaisesBeforeTouchingGL) {
    auto e = StillEmitter(1, 1000, 10);
    e->Update(Frame);
    // Without a texture the draw throws before it enables texturing or point sprites.
    EXPECT_THROW(e->Draw(), platform::InvalidOperationException);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_POINT_SPRITE_OES));
}

TEST_F(PointParticleSystemTest, DestroyingTheEmitterDeletesItsBuffer) {
    auto e = StillEmitter(1, 1000, 10);
    e->Update(Frame);
    const GLuint name = e->vertexBuffer.Name();
    ASSERT_TRUE(glIsBuffer(name));
    // Destroying the emitter deletes its vertex buffer, so the GL name stops being a buffer.
    e.reset();
    EXPECT_FALSE(glIsBuffer(name));
}

TEST(PointParticleSystemNoContextTest, ConstructionWithoutAContextRaises) {
    // With no current GL context, constructing an emitter throws.
    platform::EglContext::ClearCurrent();
    EXPECT_THROW(Limelight::PointParticleSystem(4), platform::InvalidOperationException);
}

} // namespace
