// The glow preset: its parameters, its texture from the cache, and its picture through a real GL context
// under additive blending, lit in its start colour around the emitter or not at all when that colour's
// alpha is 0.
#include "tests/engine/ParticleTestSupport.h"

#include "platform/system/Errors.h"
#include "tests/support/CaseName.h"

#include <ostream>

namespace {

using Limelight::GlowParticleSystem;
using Limelight::TextureCache;
using Limelight::Base::ColorF;
using particletest::ParticleGLTest;
using testsupport::PixelNear;
using testsupport::Rgba;

void ExpectColor(ColorF actual, ColorF expected) {
    EXPECT_FLOAT_EQ(actual.r, expected.r);
    EXPECT_FLOAT_EQ(actual.g, expected.g);
    EXPECT_FLOAT_EQ(actual.b, expected.b);
    EXPECT_FLOAT_EQ(actual.a, expected.a);
}

class GlowParticleSystemTest : public ParticleGLTest {};

TEST_F(GlowParticleSystemTest, PresetSetsTheGlowParameters) {
    GlowParticleSystem glow;
    EXPECT_EQ(glow.TotalParticles(), 350);
    EXPECT_TRUE(glow.BlendAdditive());
    EXPECT_EQ(glow.Duration(), -1);
    EXPECT_EQ(glow.Gravity(), (platform::CGPoint{0, 0}));
    EXPECT_EQ(glow.Angle(), 90);
    EXPECT_EQ(glow.AngleVar(), 360);
    EXPECT_EQ(glow.RadialAccel(), 0);
    EXPECT_EQ(glow.Position(), (platform::CGPoint{160, 240}));
    EXPECT_EQ(glow.PositionVar(), (platform::CGPoint{0, 0}));
    EXPECT_EQ(glow.Life(), 0.5f);
    EXPECT_EQ(glow.LifeVar(), 0.5f);
    EXPECT_EQ(glow.Speed(), 20);
    EXPECT_EQ(glow.SpeedVar(), 5);
    EXPECT_EQ(glow.StartSize(), 30);
    EXPECT_EQ(glow.StartSizeVar(), 10);
    EXPECT_EQ(glow.EndSize(), -1);
    EXPECT_EQ(glow.EmissionRate(), 700);
    ExpectColor(glow.StartColor(), {0.76f, 0.25f, 0.12f, 1});
    ExpectColor(glow.StartColorVar(), {0, 0, 0, 0});
    ExpectColor(glow.EndColor(), {0, 0, 0, 1});
    ExpectColor(glow.EndColorVar(), {0, 0, 0, 0});
    EXPECT_EQ(glow.PositionMode(), Limelight::ParticlePositionMode::KeepPlace);
    EXPECT_TRUE(glow.Active());
    EXPECT_EQ(glow.Texture(), TextureCache::Shared().AddImage(GlowParticleSystem::ImageName));
    EXPECT_EQ(std::string(GlowParticleSystem::ImageName).size(), 8u);
}

TEST_F(GlowParticleSystemTest, LaterLifeLeavesTheRateAlone) {
    GlowParticleSystem glow;
    glow.SetLife(1.1f);
    EXPECT_EQ(glow.EmissionRate(), 700);
}

TEST_F(GlowParticleSystemTest, MissingImageRaisesTheCacheError) {
    std::filesystem::remove(Folder() / GlowParticleSystem::ImageName);
    try {
        GlowParticleSystem glow;
        FAIL() << "no error";
    } catch (const platform::ArgumentException& e) {
        EXPECT_THAT(e.what(), ::testing::EndsWith((Folder() / GlowParticleSystem::ImageName).string()));
    }
}

struct PictureCase {
    const char* name;
    ColorF startColor;
    ColorF endColor;
    Rgba lit;
};

std::ostream& operator<<(std::ostream& out, const PictureCase& c) {
    return out << c.name;
}

class GlowPictureTest : public GlowParticleSystemTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(GlowPictureTest, LightsTheStartColourAroundTheEmitter) {
    Limelight::ParticleSystem::Random().Seed(4711);
    GlowParticleSystem glow;
    glow.SetPosition(100, 300);
    glow.SetStartColor(GetParam().startColor);
    glow.SetEndColor(GetParam().endColor);
    glow.Update(1.0f / 60.0f);
    glow.Update(1.0f / 60.0f);
    // 23 emitted; those born with less than two frames of life are gone again.
    ASSERT_GT(glow.ParticleCount(), 15);

    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glow.Visit();

    // Points start 20 to 40 pixels wide and have moved less than a pixel: a 12-pixel square is covered.
    for (auto [dx, dy] : {std::pair{0, 0}, {6, 0}, {-6, 0}, {0, 6}, {0, -6}}) {
        EXPECT_THAT(ReadPixel(100 + dx, 300 + dy), PixelNear(GetParam().lit, 2)) << dx << ", " << dy;
    }
    EXPECT_THAT(ReadPixel(100 + 25, 300), PixelNear(Rgba{0, 0, 0, 0}, 0));
    EXPECT_THAT(ReadPixel(160, 240), PixelNear(Rgba{0, 0, 0, 0}, 0));
}

// Overlapping points add up under additive blending, so a full channel saturates.
INSTANTIATE_TEST_SUITE_P(
    GlowParticleSystemTest, GlowPictureTest,
    ::testing::Values(PictureCase{"Green", {0, 1, 0, 1}, {0, 0, 0, 1}, Rgba{0, 255, 0, 255}},
                      PictureCase{"Blue", {0, 0, 1, 1}, {0, 0, 0, 1}, Rgba{0, 0, 255, 255}},
                      PictureCase{"RestingGreenWithAlphaZero", {0, 1, 0, 0}, {0, 0, 0, 0}, Rgba{0, 0, 0, 0}}),
    testsupport::CaseName());

} // namespace
