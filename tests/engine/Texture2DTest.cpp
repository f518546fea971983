// Textures from images: the format, power-of-two size and extents each image gets, the size limit,
// the premultiplied flag, the upload read back by drawing, and disposal of the GL name.
#include "engine/Texture2D.h"

#include "engine/support/GLTexture.h"
#include "engine/support/PixelConversion.h"
#include "platform/system/Errors.h"
#include "platform/uikit/UIImage.h"
#include "tests/support/CaseName.h"
#include "tests/support/GLTest.h"
#include "tests/support/ImageFixtures.h"

#include <functional>

namespace {

using namespace platform;
using Limelight::Texture2D;
using Limelight::Texture2DPixelFormat;
using testsupport::PixelNear;
using testsupport::Rgba;

// Builds textures from generated images and checks them through a fixture that clears to opaque
// blue, draws in window pixels and reads the framebuffer back. A table of image layouts checks the
// pixel format, the power-of-two padded size, the used share of that size (MaxS, MaxT) and the
// premultiplied flag each layout gets. For example, 100 x 60 pads to 128 x 64, so MaxS = 100/128 =
// 0.78125 and MaxT = 60/64 = 0.9375. Other tests cover the 1024 limit and bad input, the upright
// placement of drawn pixels, raw uploads per format and RGB565 packing. The last ones check how
// Texture2D and GLTexture give up their GL names on dispose, destruction and move.
std::shared_ptr<UIImage> Wrap(CGImageRef image) {
    return UIImage::ImageWithCGImage(std::move(image));
}

// Draws textures in window pixels: one unit is one framebuffer pixel, origin bottom left.
class Texture2DTest : public testsupport::GLTest {
protected:
    // Each test starts from a framebuffer filled with Clear, so any pixel a draw does not touch
    // reads back as opaque blue.
    void SetUp() override {
        GLTest::SetUp();
        UsePixelProjection();
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Draw uses a white current colour so that, under GL's default modulate texture mode, the
    // texel colour passes through unchanged. It turns on no blending, so read-backs show the texel
    // bytes themselves, and it switches texturing and both arrays off again afterwards.
    static void Draw(const Texture2D& texture, float x, float y) {
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glColor4f(1, 1, 1, 1);
        texture.DrawAtPoint(CGPointMake(x, y));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisable(GL_TEXTURE_2D);
    }

    static constexpr Rgba Clear{0, 0, 255, 255};
};

// One row of the image table: a function that builds the image on demand, and the format, padded
// size, extents and flag Texture2D must report for it.
struct ImageCase {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const ImageCase& c) { return out << c.name; }
    std::function<CGImageRef()> image;
    Texture2DPixelFormat format;
    int pixelsWide;
    int pixelsHigh;
    float maxS;
    float maxT;
    bool premultiplied;
};

// A solid w x h image in one colour; only its alpha layout varies between the cases that use it.
CGImageRef Solid(std::size_t w, std::size_t h, CGImageAlphaInfo info) {
    return testsupport::SolidImage(w, h, info, {10, 20, 30, 255});
}

// Each side pads to the next power of two, and MaxS and MaxT are the image's share of the padded
// size: 3 x 5 pads to 4 x 8, giving 0.75 and 0.625. Only the two premultiplied layouts set the
// flag, while straight or absent alpha leaves it false. The 5-bit image becomes RGB565, the mask
// A8 and every other layout RGBA8888.
const ImageCase ImageCases[] = {
    {"AlphaImage100x60", [] { return Solid(100, 60, kCGImageAlphaPremultipliedLast); },
     Texture2DPixelFormat::RGBA8888, 128, 64, 0.78125f, 0.9375f, true},
    {"Square64", [] { return Solid(64, 64, kCGImageAlphaPremultipliedLast); }, Texture2DPixelFormat::RGBA8888,
     64, 64, 1.0f, 1.0f, true},
    {"OnePixel", [] { return Solid(1, 1, kCGImageAlphaPremultipliedLast); }, Texture2DPixelFormat::RGBA8888,
     1, 1, 1.0f, 1.0f, true},
    {"Largest1024", [] { return Solid(1024, 1024, kCGImageAlphaNoneSkipLast); },
     Texture2DPixelFormat::RGBA8888, 1024, 1024, 1.0f, 1.0f, false},
    {"Tall600x1024", [] { return Solid(600, 1024, kCGImageAlphaNoneSkipLast); },
     Texture2DPixelFormat::RGBA8888, 1024, 1024, 600.0f / 1024.0f, 1.0f, false},
    {"PremultipliedFirst", [] { return Solid(3, 5, kCGImageAlphaPremultipliedFirst); },
     Texture2DPixelFormat::RGBA8888, 4, 8, 0.75f, 0.625f, true},
    {"StraightLastIsNotFlagged", [] { return Solid(2, 2, kCGImageAlphaLast); },
     Texture2DPixelFormat::RGBA8888, 2, 2, 1.0f, 1.0f, false},
    {"StraightFirstIsNotFlagged", [] { return Solid(2, 2, kCGImageAlphaFirst); },
     Texture2DPixelFormat::RGBA8888, 2, 2, 1.0f, 1.0f, false},
    {"Opaque8BitsIsRGBA8888", [] { return Solid(2, 2, kCGImageAlphaNoneSkipFirst); },
     Texture2DPixelFormat::RGBA8888, 2, 2, 1.0f, 1.0f, false},
    {"Opaque24BitIsRGBA8888",
     [] {
         // A single 24-bit pixel with three bytes per row and no alpha channel, unlike the
         // four-byte layouts Solid makes.
         return CGImageCreate(1, 1, 8, 24, 3, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaNone, {1, 2, 3});
     },
     Texture2DPixelFormat::RGBA8888, 1, 1, 1.0f, 1.0f, false},
    {"Opaque5BitsIsRGB565", [] { return testsupport::Image555(5, 3, 0x7C00); }, Texture2DPixelFormat::RGB565,
     8, 4, 0.625f, 0.75f, false},
    {"MaskIsA8", [] { return testsupport::MaskImage(3, 2, std::vector<std::uint8_t>(6, 200)); },
     Texture2DPixelFormat::A8, 4, 2, 0.75f, 1.0f, false},
};

class Texture2DFromImage : public Texture2DTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(Texture2DFromImage, GetsFormatSizeExtentsAndFlag) {
    const ImageCase& c = GetParam();
    // The image is kept so that its own width and height can be compared with ContentSize below.
    const CGImageRef image = c.image();
    const Texture2D texture(Wrap(image));
    EXPECT_NE(texture.Name(), 0u);
    EXPECT_EQ(texture.PixelFormat(), c.format);
    EXPECT_EQ(texture.PixelsWide(), c.pixelsWide);
    EXPECT_EQ(texture.PixelsHigh(), c.pixelsHigh);
    EXPECT_FLOAT_EQ(texture.MaxS(), c.maxS);
    EXPECT_FLOAT_EQ(texture.MaxT(), c.maxT);
    // ContentSize is the unpadded image size, for example 100 x 60 for a 128 x 64 texture.
    EXPECT_EQ(texture.ContentSize(),
              CGSizeMake(CGFloat(CGImageGetWidth(image)), CGFloat(CGImageGetHeight(image))));
    EXPECT_EQ(texture.HasPremultipliedAlpha(), c.premultiplied);
    // Construction leaves the new texture bound to GL_TEXTURE_2D, so the parameter reads below
    // query this texture.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), texture.Name());
    GLint filter = 0, wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
    EXPECT_EQ(filter, GL_NEAREST);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The fourth argument is gtest's test-name generator.
INSTANTIATE_TEST_SUITE_P(Images, Texture2DFromImage, ::testing::ValuesIn(ImageCases),
                         testsupport::CaseName());

// 1024 is the largest side accepted (see the Largest1024 case), so one more pixel in either
// direction is refused, and so is a default-constructed UIImage.
TEST_F(Texture2DTest, RefusesImagesBeyond1024AndBadImages) {
    EXPECT_THROW(Texture2D(Wrap(Solid(1025, 10, kCGImageAlphaNoneSkipLast))), InvalidOperationException);
    EXPECT_THROW(Texture2D(Wrap(Solid(10, 1025, kCGImageAlphaNoneSkipLast))), InvalidOperationException);
    EXPECT_THROW(Texture2D(std::make_shared<UIImage>()), InvalidOperationException);
    try {
        // Braces, not parentheses: with parentheses this line would declare a function instead of
        // constructing a texture.
        Texture2D texture{std::shared_ptr<UIImage>()};
        FAIL() << "a null image was taken";
    } catch (const ArgumentNullException& error) {
        // A null image is an argument error naming the parameter, distinct from the
        // InvalidOperationException thrown for an unusable image.
        EXPECT_EQ(error.ParamName(), "image");
    }
}

// A 3 x 3 picture (in a 4 x 4 texture), each pixel its own colour, drawn at (10, 20): the top row
// must be on top, the first column on the left.
TEST_F(Texture2DTest, ImageIsDrawnUprightAtThePoint) {
    // Row-major with row 0 at the top, and nine distinct colours, so any flip or shift shows up as
    // a wrong colour.
    const std::vector<testsupport::Rgba> picture = {
        {255, 0, 0, 255},     {0, 255, 0, 255}, {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255},
        {255, 255, 255, 255}, {128, 0, 0, 255}, {0, 128, 0, 255},   {0, 0, 0, 255}};
    std::vector<std::array<std::uint8_t, 4>> pixels(picture.begin(), picture.end());
    const Texture2D texture(Wrap(testsupport::PixelImage(3, 3, kCGImageAlphaNoneSkipLast, pixels)));
    Draw(texture, 10, 20);
    // Picture rows run top down while window y runs bottom up. The 3-pixel-high image drawn at y =
    // 20 covers y 20 to 22, so row 0 lands at y = 22: picture[0] (red) is read at (10, 22) and
    // picture[8] (black) at (12, 20).
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            EXPECT_THAT(ReadPixel(10 + col, 22 - row), PixelNear(picture[row * 3 + col], 0))
                << "row " << row << ", column " << col;
        }
    }
    // The padded fourth column and row of the 4 x 4 texture are not drawn: the pixels just right
    // of and above the picture stay Clear.
    EXPECT_THAT(ReadPixel(13, 20), PixelNear(Clear, 0));
    EXPECT_THAT(ReadPixel(10, 23), PixelNear(Clear, 0));
}

TEST_F(Texture2DTest, QuadOf100x60ImageSpansItsContentSize) {
    const Texture2D texture(
        Wrap(testsupport::SolidImage(100, 60, kCGImageAlphaPremultipliedLast, {255, 0, 0, 255})));
    // At (10, 20) the 100 x 60 quad covers x 10 to 109 and y 20 to 79. The checks take its two
    // opposite corners and then the first pixels past the right edge, the top edge and the
    // lower-left corner.
    Draw(texture, 10, 20);
    const Rgba red{255, 0, 0, 255};
    EXPECT_THAT(ReadPixel(10, 20), PixelNear(red, 0));
    EXPECT_THAT(ReadPixel(109, 79), PixelNear(red, 0));
    EXPECT_THAT(ReadPixel(110, 50), PixelNear(Clear, 0));
    EXPECT_THAT(ReadPixel(50, 80), PixelNear(Clear, 0));
    EXPECT_THAT(ReadPixel(9, 19), PixelNear(Clear, 0));
}

TEST_F(Texture2DTest, StraightAlphaImageIsUploadedPremultiplied) {
    // Straight alpha is multiplied in on upload: 200 x 128 / 255 ≈ 100, 100 x 128 / 255 ≈ 50 and
    // 50 x 128 / 255 ≈ 25, with alpha staying 128. The tolerance of 1 allows for rounding.
    const Texture2D texture(Wrap(testsupport::SolidImage(1, 1, kCGImageAlphaLast, {200, 100, 50, 128})));
    Draw(texture, 0, 0);
    EXPECT_THAT(ReadPixel(0, 0), PixelNear(Rgba{100, 50, 25, 128}, 1));
}

TEST_F(Texture2DTest, Rgb565ImageUploadsItsColours) {
    // Red 31, green 0, blue 31 in x1-R5-G5-B5.
    const Texture2D texture(Wrap(testsupport::Image555(2, 1, std::uint16_t((31 << 10) | 31))));
    Draw(texture, 0, 0);
    EXPECT_THAT(ReadPixel(0, 0), PixelNear(Rgba{255, 0, 255, 255}, 0));
    // The second pixel is checked too, so the whole row is converted and not only its first pixel.
    EXPECT_THAT(ReadPixel(1, 0), PixelNear(Rgba{255, 0, 255, 255}, 0));
}

// One column, two rows of one byte: narrower than GL's default row alignment.
TEST_F(Texture2DTest, NarrowMaskUploadsEveryRow) {
    // Row 0 (60) is the top row and so lands at y = 1, and row 1 (240) at y = 0. An A8 texel draws
    // white with its byte as alpha, and each row must be read one byte after the previous one.
    const Texture2D texture(Wrap(testsupport::MaskImage(1, 2, {60, 240})));
    Draw(texture, 0, 0);
    EXPECT_EQ(texture.PixelFormat(), Texture2DPixelFormat::A8);
    EXPECT_THAT(ReadPixel(0, 1), PixelNear(Rgba{255, 255, 255, 60}, 0));
    EXPECT_THAT(ReadPixel(0, 0), PixelNear(Rgba{255, 255, 255, 240}, 0));
}

// Four bytes of red, green, blue and a fourth byte the conversion ignores, plus the 16-bit 565
// value they must become.
struct ConversionCase {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const ConversionCase& c) { return out << c.name; }
    std::array<std::uint8_t, 4> rgbx;
    std::uint16_t packed;
};

// Each channel keeps its top bits: red in bits 11-15, green in 5-10, blue in 0-4. In
// LowBitsDropped, 0x12 >> 3 = 2 gives 0x1000, 0x34 >> 2 = 13 gives 0x1A0 and 0x56 >> 3 = 10 gives
// 0xA, for a total of 0x11AA.
const ConversionCase ConversionCases[] = {
    {"Red", {255, 0, 0, 0}, 0xF800},
    {"White", {255, 255, 255, 255}, 0xFFFF},
    {"Green", {0, 255, 0, 9}, 0x07E0},
    {"Blue", {0, 0, 255, 0}, 0x001F},
    {"LowBitsDropped", {0x12, 0x34, 0x56, 0}, 0x11AA},
    {"Black", {0, 0, 0, 255}, 0x0000},
};

class Rgb565Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Rgb565Conversion, PacksLittleEndian) {
    // One pixel in, two bytes out, low byte first: 0xF800 comes out as 0x00 then 0xF8.
    const auto out = Limelight::Support::ConvertToRGB565(GetParam().rgbx.data(), 1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], GetParam().packed & 0xFF);
    EXPECT_EQ(out[1], GetParam().packed >> 8);
}

INSTANTIATE_TEST_SUITE_P(Pixels, Rgb565Conversion, ::testing::ValuesIn(ConversionCases),
                         testsupport::CaseName());

struct DataCase {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const DataCase& c) { return out << c.name; }
    Texture2DPixelFormat format;
    std::vector<std::uint8_t> pixel;
    Rgba drawn;
};

// Two-byte texels are taken with the first byte low. RGB565 {0xE0, 0x07} is 0x07E0, all green.
// RGBA4444 {0xFF, 0x00} is 0x00FF, which has blue and alpha at 15, so opaque blue. RGB5A1 {0x01,
// 0xF8} is 0xF801, red 31 with its alpha bit set, so opaque red.
const DataCase DataCases[] = {
    {"RGBA8888", Texture2DPixelFormat::RGBA8888, {255, 0, 0, 255}, {255, 0, 0, 255}},
    {"RGB565", Texture2DPixelFormat::RGB565, {0xE0, 0x07}, {0, 255, 0, 255}},
    {"A8", Texture2DPixelFormat::A8, {255}, {255, 255, 255, 255}},
    {"RGBA4444", Texture2DPixelFormat::RGBA4444, {0xFF, 0x00}, {0, 0, 255, 255}},
    {"RGB5A1", Texture2DPixelFormat::RGB5A1, {0x01, 0xF8}, {255, 0, 0, 255}},
};

class Texture2DInitWithData : public Texture2DTest, public ::testing::WithParamInterface<DataCase> {};

TEST_P(Texture2DInitWithData, UploadsEachFormat) {
    // The mask only gives the texture a GL name before InitWithData replaces its contents, and the
    // flag is set first to show that InitWithData clears it.
    Texture2D texture(Wrap(testsupport::MaskImage(1, 1, {0})));
    const DataCase& c = GetParam();
    texture.SetHasPremultipliedAlpha(true);
    texture.InitWithData(c.pixel.data(), c.format, 1, 1, CGSizeMake(1, 1));
    EXPECT_EQ(texture.PixelFormat(), c.format);
    EXPECT_FALSE(texture.HasPremultipliedAlpha());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Opaque black here, so that A8's white and each colour stand apart from the background.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Draw(texture, 0, 0);
    EXPECT_THAT(ReadPixel(0, 0), PixelNear(c.drawn, 0));
}

INSTANTIATE_TEST_SUITE_P(Formats, Texture2DInitWithData, ::testing::ValuesIn(DataCases),
                         testsupport::CaseName());

TEST_F(Texture2DTest, InitWithDataRefusesAnUnknownFormatNamingIt) {
    Texture2D texture(Wrap(testsupport::MaskImage(1, 1, {0})));
    const std::uint8_t pixel[4] = {};
    // Both 0 and 6 are refused, each with an error naming the parameter, the value and the enum
    // type, and the texture keeps its GL name after each failure.
    for (int value : {0, 6}) {
        try {
            texture.InitWithData(pixel, Texture2DPixelFormat(value), 1, 1, CGSizeMake(1, 1));
            FAIL() << "format " << value << " was taken";
        } catch (const InvalidEnumArgumentException& error) {
            EXPECT_EQ(error.ParamName(), "pixelFormat");
            EXPECT_EQ(error.Value(), value);
            EXPECT_EQ(error.EnumType(), "Limelight::Texture2DPixelFormat");
        }
        EXPECT_NE(texture.Name(), 0u);
    }
}

TEST_F(Texture2DTest, SetTexParametersAppliesAllFour) {
    Texture2D texture(Wrap(testsupport::MaskImage(1, 1, {0})));
    Limelight::TextureParameters parameters;
    EXPECT_EQ(parameters.MinFilter(), 0);
    parameters.SetMinFilter(GL_LINEAR);
    parameters.SetMagFilter(GL_LINEAR);
    parameters.SetWrapS(GL_REPEAT);
    parameters.SetWrapT(GL_REPEAT);
    // With no texture bound, the reads below can only see these values if SetTexParameters binds
    // the texture itself.
    glBindTexture(GL_TEXTURE_2D, 0);
    texture.SetTexParameters(parameters);
    GLint values[4] = {};
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &values[0]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &values[1]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &values[2]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &values[3]);
    EXPECT_EQ(values[0], GL_LINEAR);
    EXPECT_EQ(values[1], GL_LINEAR);
    EXPECT_EQ(values[2], GL_REPEAT);
    EXPECT_EQ(values[3], GL_REPEAT);
}

TEST_F(Texture2DTest, DisposeDeletesTheNameOnceAndDestructionNothingMore) {
    auto texture = std::make_unique<Texture2D>(Wrap(testsupport::MaskImage(1, 1, {0})));
    const GLuint name = texture->Name();
    ASSERT_TRUE(glIsTexture(name));
    // Dispose deletes the GL name and resets Name() to 0.
    texture->Dispose();
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(texture->Name(), 0u);
    // GL may hand the freed name out again; neither a second dispose nor destruction may delete it.
    Limelight::Support::GLTexture other = Limelight::Support::GLTexture::Generate();
    // Binding makes the generated name a texture for glIsTexture, so the check at the end shows
    // whether the later Dispose or the destruction deleted it.
    glBindTexture(GL_TEXTURE_2D, other.Name());
    texture->Dispose();
    texture.reset();
    EXPECT_TRUE(glIsTexture(other.Name()));
}

TEST_F(Texture2DTest, DestructionDeletesAnUndisposedTexture) {
    GLuint name = 0;
    {
        // Never disposed, so leaving this scope must delete the name.
        const Texture2D texture(Wrap(testsupport::MaskImage(1, 1, {0})));
        name = texture.Name();
        ASSERT_TRUE(glIsTexture(name));
    }
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(Texture2DTest, MovedFromHandleIsEmptyAndReleasesNothing) {
    using Limelight::Support::GLTexture;
    GLTexture first = GLTexture::Generate();
    const GLuint name = first.Name();
    // Bound so that the name counts as a texture for glIsTexture.
    glBindTexture(GL_TEXTURE_2D, name);
    // Moving empties the source: Name() becomes 0, it is false as a bool, and Reset on it does
    // nothing harmful.
    GLTexture second = std::move(first);
    EXPECT_EQ(first.Name(), 0u);
    EXPECT_FALSE(first);
    first.Reset();
    { GLTexture third(std::move(second)); }
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(second.Name(), 0u);

    GLTexture a = GLTexture::Generate();
    GLTexture b = GLTexture::Generate();
    const GLuint nameA = a.Name(), nameB = b.Name();
    glBindTexture(GL_TEXTURE_2D, nameA);
    glBindTexture(GL_TEXTURE_2D, nameB);
    // Move assignment deletes a's own name, then takes b's name and leaves b empty.
    a = std::move(b);
    EXPECT_FALSE(glIsTexture(nameA));
    EXPECT_TRUE(glIsTexture(nameB));
    EXPECT_EQ(a.Name(), nameB);
    EXPECT_EQ(b.Name(), 0u);
}

} // namespace
