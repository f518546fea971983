// Colour layers: the quad they cover, their colour, and the blending a translucent colour switches to
// and back from; read back as pixels and GL state under a one-pixel-per-unit projection.
#include "engine/ColorLayer.h"

#include "tests/support/DirectorGLTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Limelight::ColorLayer;
using Limelight::Base::Color;
using testsupport::PixelNear;
using testsupport::Rgba;

// Each test starts from an opaque white window under the pixel projection, so a ReadPixel
// coordinate is a layer coordinate and any pixel a layer leaves uncovered reads (255, 255, 255,
// 255).
class ColorLayerTest : public testsupport::DirectorGLTest {
protected:
    void SetUp() override {
        DirectorGLTest::SetUp();
        UsePixelProjection();
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Reads back the current source and destination blend factors, so a test can tell whether a
    // layer's Visit changed glBlendFunc or left the pair it found.
    static std::pair<GLint, GLint> BlendPair() {
        GLint src = 0, dst = 0;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        return {src, dst};
    }
};

TEST_F(ColorLayerTest, DefaultLayerIsOpaqueBlackOverTheWholeWindow) {
    auto layer = std::make_shared<ColorLayer>();
    EXPECT_EQ(layer->ContentSize(), (platform::CGSize{320, 480}));
    EXPECT_EQ(layer->AnchorPointInPixels(), (platform::CGPoint{0, 0}));
    layer->Visit();
    // The four extreme pixels, including 319 and 479, and the centre: a quad one unit short on
    // either axis would leave a white corner.
    for (auto [x, y] : {std::pair{0, 0}, {319, 0}, {0, 479}, {319, 479}, {160, 240}}) {
        EXPECT_THAT(ReadPixel(x, y), PixelNear(Rgba{0, 0, 0, 255}, 0)) << x << ", " << y;
    }
}

// At (10, 20) with size 100 x 50 the quad spans x 10 to 110 and y 20 to 70, so (12, 22) and (108,
// 68) lie inside, while (112, 22), (12, 72) and (8, 22) lie just beyond the right, top and left
// edges.
TEST_F(ColorLayerTest, OpaqueLayerCoversItsSizeAtItsPositionWithoutABlendCall) {
    auto layer = std::make_shared<ColorLayer>(Color(0, 255, 0, 255), 100, 50);
    layer->SetPosition(10, 20);
    // A pair nobody uses: any blend call of the layer would show.
    glBlendFunc(GL_ONE, GL_ZERO);
    layer->Visit();
    EXPECT_EQ(BlendPair(), (std::pair<GLint, GLint>{GL_ONE, GL_ZERO}));
    EXPECT_THAT(ReadPixel(12, 22), PixelNear(Rgba{0, 255, 0, 255}, 0));
    EXPECT_THAT(ReadPixel(108, 68), PixelNear(Rgba{0, 255, 0, 255}, 0));
    EXPECT_THAT(ReadPixel(112, 22), PixelNear(Rgba{255, 255, 255, 255}, 0));
    EXPECT_THAT(ReadPixel(12, 72), PixelNear(Rgba{255, 255, 255, 255}, 0));
    EXPECT_THAT(ReadPixel(8, 22), PixelNear(Rgba{255, 255, 255, 255}, 0));
    // The opaque path leaves client arrays and texturing disabled once Visit returns.
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

// During the draw the factors are source alpha and one minus source alpha: green 0 + 255 * 127/255
// = 127, red 255 * 128/255 + 127 = 255, alpha 128 * 128/255 + 127 = 191. Afterwards the pair is
// one and one minus source alpha, not the GL_ZERO, GL_ONE set before.
TEST_F(ColorLayerTest, TranslucentLayerBlendsWithSourceAlphaThenRestoresTheRestingPair) {
    auto layer = std::make_shared<ColorLayer>(Color(255, 0, 0, 128), 100, 100);
    glBlendFunc(GL_ZERO, GL_ONE);
    layer->Visit();
    EXPECT_EQ(BlendPair(), (std::pair<GLint, GLint>{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
    // Red at 128/255 over white; the alpha channel blends the same way.
    EXPECT_THAT(ReadPixel(50, 50), PixelNear(Rgba{255, 127, 127, 191}, 1));
}

// The second SetContentSize passes the size the layer already has and must keep the (7, 7) anchor.
// The anchor is then put back to 0 so the 40 x 30 blue quad starts at the origin: (38, 28) is
// inside, (42, 28) outside.
TEST_F(ColorLayerTest, ColourAndSizeCanChangeAndAnEqualSizeKeepsTheAnchor) {
    auto layer = std::make_shared<ColorLayer>(Color(0, 0, 0, 255), 10, 10);
    layer->SetColor(Color(0, 0, 255, 255));
    layer->SetContentSize({40, 30});
    layer->SetAnchorPointInPixels({7, 7});
    layer->SetContentSize({40, 30});
    EXPECT_EQ(layer->AnchorPointInPixels(), (platform::CGPoint{7, 7}));
    layer->SetAnchorPointInPixels({0, 0});
    layer->Visit();
    EXPECT_THAT(ReadPixel(38, 28), PixelNear(Rgba{0, 0, 255, 255}, 0));
    EXPECT_THAT(ReadPixel(42, 28), PixelNear(Rgba{255, 255, 255, 255}, 0));
}

} // namespace
