// The textured node: its defaults, the size it takes from a texture, opacity within the colour, and the
// blend pair it draws with and the GL state it leaves behind, read back from a real context.
#include "engine/TextureNode.h"

#include "engine/Texture2D.h"
#include "platform/system/Errors.h"
#include "platform/uikit/UIImage.h"
#include "tests/support/CaseName.h"
#include "tests/support/TexturedGLTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using Limelight::Texture2D;
using Limelight::Base::BlendFunc;
using Limelight::Base::Color;
using Limelight::Base::TextureNode;
using platform::CGPoint;
using platform::CGSize;
using testsupport::PixelNear;
using testsupport::Rgba;

// Tests TextureNode against a live GL context: its defaults, the content size and anchor it takes
// from a texture, opacity held as the colour's alpha byte, and Dispose dropping only the node's
// reference. The blend table draws a node, then reads back both the pixel and GL's blend pair
// through CurrentBlendFunc. SourceAlpha is the pair the node reports for a texture without
// premultiplied alpha. Which pair a node uses depends on whether it ever held a straight-alpha
// texture, not only on the texture it holds now.
constexpr BlendFunc SourceAlpha{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};

BlendFunc CurrentBlendFunc() {
    GLint src = 0;
    GLint dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    return {src, dst};
}

class TextureNodeTest : public testsupport::TexturedGLTest {
protected:
    // A texture straight from a bundle picture; an RGBA picture gives premultiplied alpha, an RGB one not.
    std::shared_ptr<Texture2D> MakeTexture(std::uint32_t width, std::uint32_t height, Rgba pixel,
                                           bool alpha) {
        // bundle comes from TexturedGLTest; the PNG is then loaded by name through
        // UIImage::ImageNamed.
        const auto name = bundle->WriteSolidPng(width, height, pixel, alpha);
        return std::make_shared<Texture2D>(platform::UIImage::ImageNamed(name));
    }
};

TEST_F(TextureNodeTest, StartsWhiteCentredAndWithoutTexture) {
    TextureNode node;
    EXPECT_EQ(node.Texture(), nullptr);
    // Colours are compared through their ToString text.
    EXPECT_EQ(node.Color().ToString(), Color::White().ToString());
    EXPECT_EQ(node.Opacity(), 255);
    EXPECT_TRUE(node.BlendFunc().IsDefault());
    EXPECT_EQ(node.AnchorPoint(), (CGPoint{0.5f, 0.5f}));
    EXPECT_EQ(node.AnchorPointInPixels(), (CGPoint{0, 0}));
    EXPECT_EQ(node.ContentSize(), (CGSize{0, 0}));
    // A null texture is refused rather than clearing the node's texture; Dispose is what drops it.
    EXPECT_THROW(node.SetTexture(nullptr), platform::ArgumentNullException);
}

TEST_F(TextureNodeTest, TakesItsSizeFromTheTextureAndCentresIt) {
    TextureNode node;
    node.SetTexture(MakeTexture(64, 32, {1, 2, 3, 255}, true));
    EXPECT_EQ(node.ContentSize(), (CGSize{64, 32}));
    // 64 x 32 with the anchor at (0.5, 0.5) gives (32, 16) in pixels.
    EXPECT_EQ(node.AnchorPointInPixels(), (CGPoint{32, 16}));
}

TEST_F(TextureNodeTest, OpacityIsTheColoursAlphaByteOnly) {
    TextureNode node;
    node.SetColor({10, 20, 30, 40});
    // SetOpacity replaces only the alpha byte: (10, 20, 30, 40) becomes (10, 20, 30, 100).
    node.SetOpacity(100);
    EXPECT_EQ(node.Color().ToString(), Color(10, 20, 30, 100).ToString());
    EXPECT_EQ(node.Opacity(), 100);
}

TEST_F(TextureNodeTest, DisposeLetsGoOfTheTextureOnly) {
    auto texture = MakeTexture(4, 4, {1, 2, 3, 255}, true);
    {
        TextureNode node;
        node.SetTexture(texture);
        // Dispose drops the node's texture, yet the node stays usable and takes the texture again
        // below.
        node.Dispose();
        EXPECT_EQ(node.Texture(), nullptr);
        node.SetTexture(texture);
    }
    // Neither Dispose nor the node's destruction deletes a GL texture the test still holds.
    EXPECT_NE(texture->Name(), 0u);
    EXPECT_TRUE(glIsTexture(texture->Name()));
}

struct TextureBlendCase {
    const char* name;
    // The texture drawn; with `straightFirst` a straight-alpha texture is set before it.
    bool premultiplied;
    bool straightFirst;
    // A pair set explicitly after the texture, or empty to keep the node's own choice.
    std::optional<BlendFunc> ownPair;
    BlendFunc expectedPair;
    // An opaque red texture at opacity 128 over opaque blue, blended by the node's pair.
    Rgba expectedPixel;
    // The blend pair after a draw that started from (GL_ZERO, GL_ONE): a node that keeps the resting
    // pair issues no glBlendFunc at all.
    BlendFunc pairAfterDraw;
};

class TextureNodeBlendTest : public TextureNodeTest,
                             public ::testing::WithParamInterface<TextureBlendCase> {};

TEST_P(TextureNodeBlendTest, DrawsWithItsPairAndRestoresTheRestingState) {
    const TextureBlendCase& c = GetParam();
    TextureNode node;
    // A straight-alpha texture set first switches the node to SourceAlpha, and that pair stays
    // when the premultiplied texture replaces it.
    if (c.straightFirst) {
        node.SetTexture(MakeTexture(8, 8, {255, 0, 0, 255}, false));
    }
    node.SetTexture(MakeTexture(8, 8, {255, 0, 0, 255}, c.premultiplied));
    ASSERT_EQ(node.Texture()->HasPremultipliedAlpha(), c.premultiplied);
    if (c.ownPair) {
        node.SetBlendFunc(*c.ownPair);
    }
    EXPECT_TRUE(node.BlendFunc() == c.expectedPair);
    node.SetOpacity(128);
    node.SetPosition(4, 4);

    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The 8 x 8 quad is centred on (4, 4), so the pixel read lies inside it.
    node.Visit();
    EXPECT_THAT(ReadPixel(4, 4), PixelNear(c.expectedPixel, 2));
    // After a draw, GL holds BlendFunc::Default() whichever pair the node drew with.
    EXPECT_TRUE(CurrentBlendFunc() == BlendFunc::Default());

    // Whatever was switched on before, the draw leaves colour, texturing and arrays at rest.
    glBlendFunc(GL_ZERO, GL_ONE);
    glColor4f(0.25f, 0.5f, 0.75f, 0.5f);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    node.Visit();
    // A premultiplied node on the default pair leaves (GL_ZERO, GL_ONE) in place, while a node
    // with another pair restores Default after drawing.
    EXPECT_TRUE(CurrentBlendFunc() == c.pairAfterDraw);
    GLfloat color[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_EQ(color[0], 1.0f);
    EXPECT_EQ(color[1], 1.0f);
    EXPECT_EQ(color[2], 1.0f);
    EXPECT_EQ(color[3], 1.0f);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Cases, TextureNodeBlendTest,
                         ::testing::Values(TextureBlendCase{"PremultipliedKeepsTheRestingPair",
                                                            true,
                                                            false,
                                                            std::nullopt,
                                                            BlendFunc::Default(),
                                                            {255, 0, 127, 255},
                                                            {GL_ZERO, GL_ONE}},
                                           TextureBlendCase{"StraightAlphaBlendsBySourceAlpha",
                                                            false,
                                                            false,
                                                            std::nullopt,
                                                            SourceAlpha,
                                                            {128, 0, 127, 191},
                                                            BlendFunc::Default()},
                                           TextureBlendCase{"PremultipliedAfterStraightKeepsSourceAlpha",
                                                            true,
                                                            true,
                                                            std::nullopt,
                                                            SourceAlpha,
                                                            {128, 0, 127, 191},
                                                            BlendFunc::Default()},
                                           TextureBlendCase{"OwnPairIsUsedThenUndone",
                                                            true,
                                                            false,
                                                            BlendFunc{GL_ONE, GL_ONE},
                                                            BlendFunc{GL_ONE, GL_ONE},
                                                            {255, 0, 255, 255},
                                                            BlendFunc::Default()}),
                         testsupport::CaseName());

} // namespace
