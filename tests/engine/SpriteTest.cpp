// Sprites from bundle pictures: drawn upright where their centre is placed, one shared texture per path
// that outlives the sprites using it, and load errors that reach the caller.
#include "engine/Sprite.h"

#include "engine/Texture2D.h"
#include "platform/system/Errors.h"
#include "tests/support/TexturedGLTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Limelight::Sprite;
using testsupport::PixelNear;
using testsupport::Rgba;
using testsupport::TestBundle;

constexpr Rgba Red{255, 0, 0, 255};
constexpr Rgba Yellow{255, 255, 0, 255};
constexpr Rgba Green{0, 255, 0, 255};
constexpr Rgba Blue{0, 0, 255, 255};
constexpr Rgba Background{0, 0, 0, 255};

using SpriteTest = testsupport::TexturedGLTest;

// Each quarter of the picture has its own colour, so the probes show both its orientation and its
// edges.
TEST_F(SpriteTest, ShowsItsPictureUprightAroundItsPosition) {
    // 100 x 60, quarters red (top left), yellow (top right), green (bottom left), blue (bottom right).
    std::vector<TestBundle::Pixel> pixels;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 100; ++x) {
            pixels.push_back(y < 30 ? (x < 50 ? Red : Yellow) : (x < 50 ? Green : Blue));
        }
    }
    auto sprite = std::make_shared<Sprite>(bundle->WritePng(100, 60, pixels));
    // Centred at (60, 50), the 100 by 60 picture spans x from 10 to 110 and y from 20 to 80. Red
    // shows at the top (y 79), so the picture's first row is drawn at the top.
    sprite->SetPosition(60, 50);
    sprite->Visit();

    // The picture covers (10, 20) to (110, 80) in window pixels.
    const struct {
        int x, y;
        Rgba expected;
    } probes[] = {
        {10, 79, Red},        {109, 79, Yellow},     {10, 20, Green},       {109, 20, Blue},
        {59, 50, Red},        {60, 50, Yellow},      {59, 49, Green},       {60, 49, Blue},
        {9, 20, Background},  {10, 19, Background},  {110, 79, Background}, {109, 80, Background},
        {60, 10, Background}, {200, 50, Background},
    };
    for (const auto& p : probes) {
        // Adds the probe's coordinates to any failure inside the loop.
        SCOPED_TRACE(testing::Message() << "at (" << p.x << ", " << p.y << ")");
        EXPECT_THAT(ReadPixel(p.x, p.y), PixelNear(p.expected, 0));
    }
}

TEST_F(SpriteTest, SpritesOfOnePathShareATextureThatOutlivesThem) {
    const auto name = bundle->WriteSolidPng(8, 8, Green);
    auto first = std::make_shared<Sprite>(name);
    auto second = std::make_shared<Sprite>(name);
    ASSERT_NE(first->Texture(), nullptr);
    EXPECT_EQ(first->Texture(), second->Texture());
    const GLuint textureName = first->Texture()->Name();

    // Disposing drops only this sprite's hold on the texture; the GL texture lives on while the
    // second sprite uses it.
    first->Dispose();
    EXPECT_EQ(first->Texture(), nullptr);
    first.reset();
    EXPECT_TRUE(glIsTexture(textureName));

    second->SetPosition(4, 4);
    second->Visit();
    EXPECT_THAT(ReadPixel(4, 4), PixelNear(Green, 0));

    second.reset();
    // Made through the const char* overload after every sprite is gone, it still gets the same GL
    // texture, so the shared texture outlives its sprites.
    auto third = std::make_shared<Sprite>(name.c_str());
    ASSERT_NE(third->Texture(), nullptr);
    EXPECT_EQ(third->Texture()->Name(), textureName);
    third->SetPosition(20, 4);
    third->Visit();
    EXPECT_THAT(ReadPixel(20, 4), PixelNear(Green, 0));
}

TEST_F(SpriteTest, LoadErrorsReachTheCaller) {
    try {
        // A null path throws ArgumentNullException naming "path".
        Sprite sprite(static_cast<const char*>(nullptr));
        FAIL() << "a null path made a sprite";
    } catch (const platform::ArgumentNullException& error) {
        EXPECT_EQ(error.ParamName(), "path");
    }
    try {
        // A missing picture throws ArgumentException whose message ends with the path as given.
        Sprite sprite("Missing/none.png");
        FAIL() << "a missing picture made a sprite";
    } catch (const platform::ArgumentException& error) {
        const std::string message = error.what();
        const std::string path = "Missing/none.png";
        ASSERT_GE(message.size(), path.size());
        EXPECT_EQ(message.substr(message.size() - path.size()), path);
    }
}

} // namespace
