// Bitmap contexts over caller-owned buffers: where a drawn picture lands, how each image layout reads,
// and the layouts that are refused.
#include "platform/coregraphics/CGBitmapContext.h"
#include "platform/system/Errors.h"
#include "tests/support/CaseName.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace platform;
using Bytes = std::array<std::uint8_t, 4>;

// A 2 x 3 picture with straight alpha, rows top first; the premultiplied form is what contexts hold.
const std::vector<Bytes> Picture = {{255, 0, 0, 255},  {0, 255, 0, 128},  {0, 0, 255, 255},
                                    {200, 100, 50, 0}, {10, 20, 30, 255}, {255, 255, 255, 64}};
// Each colour channel is scaled by alpha / 255 and rounded. For example, green 255 at alpha 128
// gives 128, the pixel with alpha 0 becomes all zeros, and white at alpha 64 becomes 64 in every
// channel.
const std::vector<Bytes> PicturePremultiplied = {{255, 0, 0, 255}, {0, 128, 0, 128},  {0, 0, 255, 255},
                                                 {0, 0, 0, 0},     {10, 20, 30, 255}, {64, 64, 64, 64}};

// One destination layout for the placement test. `rgb` picks the device RGB colour space or none,
// and the alpha-only context takes none.
struct LayoutCase {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const LayoutCase& c) { return out << c.name; }
    bool rgb;
    CGBitmapInfo info;
    // Sets the buffer size, the row stride (W times this) and each pixel's byte offset.
    std::size_t bytesPerPixel;
    // The bytes a context pixel holds for a premultiplied source pixel drawn over a cleared buffer.
    std::function<std::vector<std::uint8_t>(Bytes)> expected;
};

// Opaque-skip keeps the premultiplied colours and expects 0 in the skipped byte. That byte is the
// one the clear left. Alpha-only keeps just the alpha byte.
const LayoutCase LayoutCases[] = {
    {"PremultipliedLast", true, kCGImageAlphaPremultipliedLast, 4,
     [](Bytes p) {
         return std::vector<std::uint8_t>{p[0], p[1], p[2], p[3]};
     }},
    {"NoneSkipLast", true, kCGImageAlphaNoneSkipLast, 4,
     [](Bytes p) {
         return std::vector<std::uint8_t>{p[0], p[1], p[2], 0};
     }},
    {"AlphaOnly", false, kCGImageAlphaOnly, 1, [](Bytes p) { return std::vector<std::uint8_t>{p[3]}; }},
};

class CGBitmapContextLayout : public ::testing::TestWithParam<LayoutCase> {};

// The texture loader's sequence: a 4 x 4 buffer, cleared, translated by the unused height, the 2 x 3
// picture drawn at the origin. It must fill the first three rows, top row first, left-aligned.
TEST_P(CGBitmapContextLayout, PictureLandsInTheFirstRowsTopRowFirst) {
    const LayoutCase& c = GetParam();
    // W and H size the buffer; w and h size the picture.
    constexpr std::size_t W = 4, H = 4, w = 2, h = 3;
    // The buffer is filled with 0x5A so that any byte the clear misses shows up against the
    // expected 0.
    std::vector<std::uint8_t> buffer(W * H * c.bytesPerPixel, 0x5A);
    CGContextRef context = CGBitmapContextCreate(buffer.data(), W, H, 8, W * c.bytesPerPixel,
                                                 c.rgb ? CGColorSpaceCreateDeviceRGB() : nullptr, c.info);
    // The clear zeroes every pixel, which is what the cells outside the picture are expected to
    // hold.
    CGContextClearRect(context, CGRectMake(0, 0, W, H));
    // The origin is bottom-left, so shifting up by H - h = 1 puts the picture's three rows at y 1
    // to 4. Those are memory rows 0 to 2, with the picture's top row in memory row 0.
    CGContextTranslateCTM(context, 0, CGFloat(H - h));
    CGContextDrawImage(context, CGRectMake(0, 0, w, h),
                       testsupport::PixelImage(w, h, kCGImageAlphaLast, Picture));

    for (std::size_t row = 0; row < H; ++row) {
        for (std::size_t col = 0; col < W; ++col) {
            const bool inside = row < h && col < w;
            // Within the picture, row and column index it as row * w + col. For example, row 1,
            // column 0 gives entry 2, the opaque blue.
            const auto expected = inside ? c.expected(PicturePremultiplied[row * w + col])
                                         : std::vector<std::uint8_t>(c.bytesPerPixel, 0);
            // The byte offset has no row padding. For example, row 2, column 1 at 4 bytes per
            // pixel starts at (2 * 4 + 1) * 4 = 36.
            const auto* at = buffer.data() + (row * W + col) * c.bytesPerPixel;
            EXPECT_EQ(std::vector<std::uint8_t>(at, at + c.bytesPerPixel), expected)
                << "row " << row << ", column " << col;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CGBitmapContextLayout, ::testing::ValuesIn(LayoutCases),
                         testsupport::CaseName());

// A zeroed 1 x 1 premultiplied RGBA context, so the result is the image's one pixel as
// premultiplied RGBA drawn over transparent black.
std::vector<std::uint8_t> DrawOnePixel(const CGImageRef& image) {
    std::vector<std::uint8_t> buffer(4, 0);
    CGContextRef context = CGBitmapContextCreate(buffer.data(), 1, 1, 8, 4, CGColorSpaceCreateDeviceRGB(),
                                                 kCGImageAlphaPremultipliedLast);
    CGContextDrawImage(context, CGRectMake(0, 0, 1, 1), image);
    return buffer;
}

struct SourceCase {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const SourceCase& c) { return out << c.name; }
    std::function<CGImageRef()> image;
    std::vector<std::uint8_t> drawn;
};

// The straight forms are multiplied by alpha, for example 200 * 128 / 255 = 100.4, giving 100. The
// skip forms ignore their 7 and read as opaque. Rgb555 widens each 5-bit value by v * 255 / 31:
// green 16 gives 131.6, so 132, and blue 1 gives 8. The mask draws black at its coverage.
const SourceCase SourceCases[] = {
    {"PremultipliedLast",
     [] {
         return testsupport::SolidImage(1, 1, kCGImageAlphaPremultipliedLast, {100, 50, 25, 128});
     },
     {100, 50, 25, 128}},
    {"PremultipliedFirst",
     [] {
         return testsupport::SolidImage(1, 1, kCGImageAlphaPremultipliedFirst, {128, 100, 50, 25});
     },
     {100, 50, 25, 128}},
    {"StraightLast",
     [] {
         return testsupport::SolidImage(1, 1, kCGImageAlphaLast, {200, 100, 50, 128});
     },
     {100, 50, 25, 128}},
    {"StraightFirst",
     [] {
         return testsupport::SolidImage(1, 1, kCGImageAlphaFirst, {128, 200, 100, 50});
     },
     {100, 50, 25, 128}},
    {"NoneSkipLast",
     [] {
         return testsupport::SolidImage(1, 1, kCGImageAlphaNoneSkipLast, {200, 100, 50, 7});
     },
     {200, 100, 50, 255}},
    {"NoneSkipFirst",
     [] {
         return testsupport::SolidImage(1, 1, kCGImageAlphaNoneSkipFirst, {7, 200, 100, 50});
     },
     {200, 100, 50, 255}},
    {"Rgb24",
     [] {
         // The arguments are 1 x 1, 8 bits per component, 24 bits and 3 bytes per row, with no
         // alpha, so the pixel reads as opaque.
         return CGImageCreate(1, 1, 8, 24, 3, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaNone,
                              {200, 100, 50});
     },
     {200, 100, 50, 255}},
    // x1-R5-G5-B5 with red 31, green 16, blue 1.
    {"Rgb555",
     [] { return testsupport::Image555(1, 1, std::uint16_t((31 << 10) | (16 << 5) | 1)); },
     {255, 132, 8, 255}},
    {"Mask", [] { return testsupport::MaskImage(1, 1, {90}); }, {0, 0, 0, 90}},
};

class CGImageSource : public ::testing::TestWithParam<SourceCase> {};

TEST_P(CGImageSource, DrawsPremultiplied) {
    EXPECT_EQ(DrawOnePixel(GetParam().image()), GetParam().drawn);
}

INSTANTIATE_TEST_SUITE_P(Layouts, CGImageSource, ::testing::ValuesIn(SourceCases), testsupport::CaseName());

// The buffer is 1 wide and 3 high with a stride of 1. The 2-row mask covers y 0 to 2 from the
// bottom, which is memory rows 1 and 2, with its top row (10) above its bottom row (20). Memory
// row 0 keeps its 0.
TEST(CGBitmapContext, OriginIsBottomLeftSoAnUntranslatedPictureSitsInTheLastRows) {
    std::vector<std::uint8_t> buffer(3, 0);
    CGContextRef context = CGBitmapContextCreate(buffer.data(), 1, 3, 8, 1, nullptr, kCGImageAlphaOnly);
    CGContextDrawImage(context, CGRectMake(0, 0, 1, 2), testsupport::MaskImage(1, 2, {10, 20}));
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{0, 10, 20}));
}

TEST(CGBitmapContext, DrawScalesTheImageToTheRectangle) {
    std::vector<std::uint8_t> buffer(4 * 2, 0);
    // The 1 x 2 mask is stretched over a 2 x 4 context, so each source row fills two memory rows
    // of two bytes.
    CGContextRef context = CGBitmapContextCreate(buffer.data(), 2, 4, 8, 2, nullptr, kCGImageAlphaOnly);
    CGContextDrawImage(context, CGRectMake(0, 0, 2, 4), testsupport::MaskImage(1, 2, {10, 20}));
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{10, 10, 10, 10, 20, 20, 20, 20}));
}

TEST(CGBitmapContext, DrawCompositesOverWhatIsThereAndLeavesRowPaddingAlone) {
    // Two pixels per row, 12 bytes per row: the last 4 bytes of each row are padding.
    std::vector<std::uint8_t> buffer(12, 0xAA);
    CGContextRef context = CGBitmapContextCreate(buffer.data(), 2, 1, 8, 12, CGColorSpaceCreateDeviceRGB(),
                                                 kCGImageAlphaPremultipliedLast);
    // Only pixel 1 is cleared. Pixel 0 keeps 0xAA in all four bytes, so the draw shows both
    // compositing over content and compositing over transparent black.
    CGContextClearRect(context, CGRectMake(1, 0, 1, 1));
    // The 1 x 1 image is stretched over both pixels. Bytes 8 to 11 lie past width times 4 and must
    // keep 0xAA.
    CGContextDrawImage(context, CGRectMake(0, 0, 2, 1),
                       testsupport::SolidImage(1, 1, kCGImageAlphaPremultipliedLast, {0, 0, 128, 128}));
    // 0xAA under half-transparent blue: 170 * 127 / 255 = 85 (rounded), blue 128 + 85, alpha 128 + 85.
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{85, 85, 213, 213, 0, 0, 128, 128, 0xAA, 0xAA, 0xAA, 0xAA}));
}

TEST(CGBitmapContext, DrawingOutsideTheContextIsClipped) {
    std::vector<std::uint8_t> buffer(4, 0);
    CGContextRef context = CGBitmapContextCreate(buffer.data(), 2, 2, 8, 2, nullptr, kCGImageAlphaOnly);
    // The image now covers x -1 to 1 and y 1 to 3. Only its right column at y 1 to 2 falls inside,
    // which is the top memory row at column 0.
    CGContextTranslateCTM(context, -1, 1);
    CGContextDrawImage(context, CGRectMake(0, 0, 2, 2), testsupport::MaskImage(2, 2, {1, 2, 3, 4}));
    // Only the image's bottom-right pixel stays in the context, at its top-left.
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{4, 0, 0, 0}));
}

// Each call gets exactly one bad argument. In order: null data, which is the only null-argument
// refusal; a stride of 7 under 2 * 4; zero width; 5 bits per component; straight alpha; alpha-only
// with an RGB space; and premultiplied without a colour space.
TEST(CGBitmapContext, RefusesLayoutsItDoesNotKnow) {
    std::vector<std::uint8_t> buffer(64, 0);
    const auto rgb = CGColorSpaceCreateDeviceRGB();
    EXPECT_THROW(CGBitmapContextCreate(nullptr, 2, 2, 8, 8, rgb, kCGImageAlphaPremultipliedLast),
                 ArgumentNullException);
    EXPECT_THROW(CGBitmapContextCreate(buffer.data(), 2, 2, 8, 7, rgb, kCGImageAlphaPremultipliedLast),
                 ArgumentException);
    EXPECT_THROW(CGBitmapContextCreate(buffer.data(), 0, 2, 8, 8, rgb, kCGImageAlphaPremultipliedLast),
                 ArgumentException);
    EXPECT_THROW(CGBitmapContextCreate(buffer.data(), 2, 2, 5, 8, rgb, kCGImageAlphaPremultipliedLast),
                 ArgumentException);
    EXPECT_THROW(CGBitmapContextCreate(buffer.data(), 2, 2, 8, 8, rgb, kCGImageAlphaLast), ArgumentException);
    EXPECT_THROW(CGBitmapContextCreate(buffer.data(), 2, 2, 8, 8, rgb, kCGImageAlphaOnly), ArgumentException);
    EXPECT_THROW(CGBitmapContextCreate(buffer.data(), 2, 2, 8, 8, nullptr, kCGImageAlphaPremultipliedLast),
                 ArgumentException);
}

TEST(CGImage, ReportsItsLayoutAndRefusesUnknownOrShortOnes) {
    const auto image = testsupport::SolidImage(3, 2, kCGImageAlphaPremultipliedFirst, {1, 2, 3, 4});
    EXPECT_EQ(CGImageGetWidth(image), 3u);
    EXPECT_EQ(CGImageGetHeight(image), 2u);
    EXPECT_EQ(CGImageGetBitsPerComponent(image), 8u);
    EXPECT_EQ(CGImageGetBitsPerPixel(image), 32u);
    // Three pixels of 4 bytes each, with no padding.
    EXPECT_EQ(CGImageGetBytesPerRow(image), 12u);
    EXPECT_EQ(CGImageGetAlphaInfo(image), kCGImageAlphaPremultipliedFirst);
    // A fresh device RGB colour space compares equal to the image's. A mask has none.
    EXPECT_EQ(CGImageGetColorSpace(image), CGColorSpaceCreateDeviceRGB());
    EXPECT_EQ(CGImageGetColorSpace(testsupport::MaskImage(1, 1, {0})), nullptr);
    EXPECT_EQ(CGImageGetWidth(nullptr), 0u);

    const auto rgb = CGColorSpaceCreateDeviceRGB();
    // In order: 15 bytes where two rows of 8 need 16; a stride of 7 under 2 * 4; no alpha at 32
    // bits; alpha-only with an RGB space; zero width; and bits set outside the alpha info.
    EXPECT_THROW(CGImageCreate(2, 2, 8, 32, 8, rgb, kCGImageAlphaLast, std::vector<std::uint8_t>(15)),
                 ArgumentException);
    EXPECT_THROW(CGImageCreate(2, 2, 8, 32, 7, rgb, kCGImageAlphaLast, std::vector<std::uint8_t>(64)),
                 ArgumentException);
    EXPECT_THROW(CGImageCreate(2, 2, 8, 32, 8, rgb, kCGImageAlphaNone, std::vector<std::uint8_t>(64)),
                 ArgumentException);
    EXPECT_THROW(CGImageCreate(2, 2, 8, 8, 2, rgb, kCGImageAlphaOnly, std::vector<std::uint8_t>(4)),
                 ArgumentException);
    EXPECT_THROW(CGImageCreate(0, 2, 8, 32, 8, rgb, kCGImageAlphaLast, {}), ArgumentException);
    EXPECT_THROW(
        CGImageCreate(1, 1, 8, 32, 4, rgb, 0x2000u | kCGImageAlphaLast, std::vector<std::uint8_t>(4)),
        ArgumentException);
}

} // namespace
