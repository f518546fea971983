// Images by name from the bundle: PNG decoding into premultiplied pixels, the alpha info they report,
// the by-name cache, and null (never a crash) for missing, corrupt and truncated files.
#include "platform/uikit/UIImage.h"

#include "platform/foundation/NSBundle.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using Bytes = std::array<std::uint8_t, 4>;

class UIImageTest : public ::testing::Test {
protected:
    void SetUp() override { NSBundle::SetMainBundlePath(bundle.Path().string()); }
    void TearDown() override { NSBundle::SetMainBundlePath({}); }

    // Names are unique per test: the cache lives as long as the process.
    std::string Name(const std::string& suffix) const {
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + suffix;
    }

    testsupport::TempFolder bundle;
};

std::vector<std::uint8_t> Pixels(const CGImageRef& image) {
    return image->Data();
}

TEST_F(UIImageTest, PngWithAlphaIsPremultipliedAndReportsPremultipliedLast) {
    const std::string name = Name(".png");
    bundle.Write("Images/" + name,
                 testsupport::EncodePng(2, 1, {Bytes{200, 100, 50, 128}, Bytes{10, 20, 30, 255}}, true));
    const auto image = UIImage::ImageNamed("Images/" + name);
    ASSERT_NE(image, nullptr);
    const CGImageRef& cg = image->CGImage();
    EXPECT_EQ(CGImageGetAlphaInfo(cg), kCGImageAlphaPremultipliedLast);
    EXPECT_EQ(CGImageGetWidth(cg), 2u);
    EXPECT_EQ(CGImageGetHeight(cg), 1u);
    EXPECT_EQ(CGImageGetBitsPerComponent(cg), 8u);
    EXPECT_NE(CGImageGetColorSpace(cg), nullptr);
    EXPECT_EQ(Pixels(cg), (std::vector<std::uint8_t>{100, 50, 25, 128, 10, 20, 30, 255}));
    EXPECT_EQ(image->Size().width, 2.0f);
    EXPECT_EQ(image->Size().height, 1.0f);
}

TEST_F(UIImageTest, OpaquePngReportsNoneSkipLastWithItsColours) {
    const std::string name = Name(".png");
    bundle.Write(name, testsupport::EncodePng(1, 2, {Bytes{200, 100, 50, 0}, Bytes{1, 2, 3, 0}}, false));
    const auto image = UIImage::ImageNamed(name);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(CGImageGetAlphaInfo(image->CGImage()), kCGImageAlphaNoneSkipLast);
    const auto pixels = Pixels(image->CGImage());
    ASSERT_EQ(pixels.size(), 8u);
    EXPECT_EQ((std::vector<std::uint8_t>{pixels[0], pixels[1], pixels[2], pixels[4], pixels[5], pixels[6]}),
              (std::vector<std::uint8_t>{200, 100, 50, 1, 2, 3}));
}

TEST_F(UIImageTest, SameNameGivesTheSameImage) {
    const std::string name = Name(".png");
    bundle.Write(name, testsupport::EncodePng(1, 1, {Bytes{1, 2, 3, 4}}, true));
    const auto first = UIImage::ImageNamed(name);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(UIImage::ImageNamed(name), first);
}

struct BadFileCase {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const BadFileCase& c) { return out << c.name; }
    std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> CorruptedPng() {
    auto bytes = testsupport::EncodePng(4, 4, std::vector<Bytes>(16, Bytes{9, 9, 9, 9}), true);
    for (std::size_t i = 40; i < bytes.size() - 12; ++i) {
        bytes[i] ^= 0x5A;
    }
    return bytes;
}

const BadFileCase BadFiles[] = {
    {"Empty", {}},
    {"NotAPng", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
    {"SignatureOnly", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}},
    {"CorruptData", CorruptedPng()},
};

class UIImageBadFile : public UIImageTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(UIImageBadFile, GivesNull) {
    const std::string name = std::string(GetParam().name) + ".png";
    bundle.Write(name, GetParam().bytes);
    EXPECT_EQ(UIImage::ImageNamed(name), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, UIImageBadFile, ::testing::ValuesIn(BadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UIImageTest, MissingFileGivesNullAndALaterCallLooksAgain) {
    const std::string name = Name(".png");
    EXPECT_EQ(UIImage::ImageNamed(name), nullptr);
    EXPECT_EQ(UIImage::ImageNamed(""), nullptr);
    bundle.Write(name, testsupport::EncodePng(1, 1, {Bytes{1, 2, 3, 255}}, true));
    EXPECT_NE(UIImage::ImageNamed(name), nullptr);
}

TEST_F(UIImageTest, EveryTruncationOfAPngGivesNull) {
    const auto whole = testsupport::EncodePng(3, 3, std::vector<Bytes>(9, Bytes{40, 80, 120, 200}), true);
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const std::string name = Name(std::to_string(length) + ".png");
        bundle.Write(name, std::vector<std::uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(length)));
        // The final IEND chunk carries no pixels; cutting into it may still decode.
        if (length < whole.size() - 12) {
            EXPECT_EQ(UIImage::ImageNamed(name), nullptr) << "length " << length;
        } else {
            UIImage::ImageNamed(name);
        }
    }
}

TEST(UIImage, ImageWithoutPixelsHasNoCGImage) {
    EXPECT_EQ(UIImage().CGImage(), nullptr);
    EXPECT_EQ(UIImage::ImageWithCGImage(nullptr), nullptr);
    const auto cg = testsupport::MaskImage(1, 1, {7});
    EXPECT_EQ(UIImage::ImageWithCGImage(cg)->CGImage(), cg);
}

} // namespace
