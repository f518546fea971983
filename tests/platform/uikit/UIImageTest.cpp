// Images by name from the bundle: PNG decoding into premultiplied pixels, the alpha info they report,
// the by-name cache, null (never a crash) for missing, corrupt and truncated files and the reason a file
// that is there does not decode, a header's false claim of size refused before allocating for it.
#include "platform/uikit/UIImage.h"

#include "platform/foundation/NSBundle.h"
#include "platform/system/Errors.h"
#include "tests/support/CaseName.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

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

INSTANTIATE_TEST_SUITE_P(Files, UIImageBadFile, ::testing::ValuesIn(BadFiles), testsupport::CaseName());

TEST_P(UIImageBadFile, LoadNamedSaysTheFileIsThereButCannotBeDecoded) {
    const std::string name = std::string(GetParam().name) + "-load.png";
    const std::string path = bundle.Write(name, GetParam().bytes);
    try {
        UIImage::LoadNamed(name);
        FAIL() << "no error";
    } catch (const Exception& error) {
        const std::string expected = "UIImage: " + path + " is there but cannot be decoded: ";
        const std::string message = error.what();
        EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
        EXPECT_GT(message.size(), expected.size()) << "no reason given";
    }
}

// CRC-32 as PNG chunks use it.
std::uint32_t Crc(const std::uint8_t* bytes, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void AppendChunk(std::vector<std::uint8_t>& file, const char* type, std::vector<std::uint8_t> data) {
    auto put = [&file](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            file.push_back(std::uint8_t(value >> shift));
        }
    };
    put(std::uint32_t(data.size()));
    const std::size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    put(Crc(file.data() + start, file.size() - start));
}

// A well-formed header claiming `side` x `side` RGBA pixels, then a few bytes of a deflate stream that
// breaks off.
std::vector<std::uint8_t> HugeClaimPng(std::uint32_t side) {
    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header(13, 0);
    for (int i = 0; i < 4; ++i) {
        header[i] = header[4 + i] = std::uint8_t(side >> (24 - 8 * i));
    }
    header[8] = 8; // bits per component
    header[9] = 6; // RGBA
    AppendChunk(file, "IHDR", header);
    AppendChunk(file, "IDAT", {0x78, 0x9C, 0x62, 0x60, 0x18, 0x05});
    AppendChunk(file, "IEND", {});
    return file;
}

long PeakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(UIImageTest, HeaderClaimingMorePixelsThanTheDataCanHoldIsRefusedBeforeAllocating) {
    const std::string name = Name(".png");
    const std::string path = bundle.Write(name, HugeClaimPng(16384));
    const long before = PeakResidentKilobytes();
    try {
        UIImage::LoadNamed(name);
        FAIL() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(std::string(error.what()), "UIImage: " + path +
                                                 " is there but cannot be decoded: it claims 16384 x 16384 "
                                                 "pixels, more than its 6 bytes of compressed data can hold");
    }
    EXPECT_EQ(UIImage::ImageNamed(name), nullptr);
    // Allocating the claimed 1 GiB (and zeroing it) would raise the peak by about that much.
    EXPECT_LT(PeakResidentKilobytes() - before, 8 * 1024);
}

TEST_F(UIImageTest, ImageCompressedAsFarAsDeflateGoesStillDecodes) {
    const std::string name = Name(".png");
    bundle.Write(
        name, testsupport::EncodePng(1024, 1024, std::vector<Bytes>(1024 * 1024, Bytes{0, 0, 0, 0}), true));
    const auto image = UIImage::ImageNamed(name);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Size().width, 1024.0f);
}

TEST_F(UIImageTest, MissingFileGivesNullAndALaterCallLooksAgain) {
    const std::string name = Name(".png");
    EXPECT_EQ(UIImage::ImageNamed(name), nullptr);
    EXPECT_EQ(UIImage::LoadNamed(name), nullptr);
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
