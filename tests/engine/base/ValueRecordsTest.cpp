// The value records: the resting blend pair, the colour constants and text form, and the byte layout
// of the point-sprite records that go to the GL vertex buffer unchanged.
#include "engine/base/BlendFunc.h"
#include "engine/base/Color.h"
#include "engine/base/ColorF.h"
#include "engine/base/PointSprite.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace Limelight::Base;

TEST(BlendFuncTest, OnlyOneMinusSourceAlphaOverOneIsDefault) {
    EXPECT_TRUE(BlendFunc(1, 0x303).IsDefault());
    EXPECT_FALSE(BlendFunc(0x302, 0x303).IsDefault());
    EXPECT_FALSE(BlendFunc(0x302, 1).IsDefault());
    EXPECT_TRUE(BlendFunc::Default().IsDefault());
    EXPECT_EQ(BlendFunc::Default().src, GL_ONE);
    EXPECT_EQ(BlendFunc::Default().dst, GL_ONE_MINUS_SRC_ALPHA);
}

TEST(ColorTest, ConstantsAreOpaqueAndTextListsRGBA) {
    EXPECT_EQ(Color::Black().a, 255);
    EXPECT_EQ(Color::White().r + Color::White().g + Color::White().b + Color::White().a, 4 * 255);
    EXPECT_EQ(ColorF::Black().a, 1.0f);
    EXPECT_EQ(ColorF::White().r, 1.0f);
    EXPECT_EQ(Color(1, 22, 133, 255).ToString(), "Color(r=1, g=22, b=133, a=255)");
}

TEST(PointSpriteTest, SecondRecordsColourStartsAtByteThirtySix) {
    PointSprite sprites[3] = {};
    sprites[1].color = ColorF(0.25f, 0.5f, 0.75f, 1);
    const auto* bytes = reinterpret_cast<const unsigned char*>(sprites);
    float red = 0;
    std::memcpy(&red, bytes + 36, sizeof red);
    EXPECT_EQ(red, 0.25f);
}

} // namespace
