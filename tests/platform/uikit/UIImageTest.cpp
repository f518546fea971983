// Images by name from the bundle: PNG decoding into premultiplied pixels, the alpha info they report,
// the by-name cache, null (never a crash) for missing, corrupt and truncated files and the reason a file
// that is there does not decode or cannot be read, a header's false claim of size and an image larger than
// 2048 x 2048 refused before allocating for it.
#include "platform/uikit/UIImage.h"

#include "platform/foundation/NSBundle.h"
#include "platform/system/Errors.h"
#include "tests/support/CaseName.h"
#include "tests/support/ChildTest.h"
#include "tests/support/FifoGuard.h"
#include "tests/support/ImageFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <typeinfo>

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
    const auto data = image->Data();
    return {data.begin(), data.end()};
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

// The signature and IHDR chunk of a PNG file of `side` x `side` pixels.
std::vector<std::uint8_t> SquarePngHeader(std::uint32_t side, std::uint8_t bitDepth,
                                          std::uint8_t colourType) {
    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header(13, 0);
    for (int i = 0; i < 4; ++i) {
        header[i] = header[4 + i] = std::uint8_t(side >> (24 - 8 * i));
    }
    header[8] = bitDepth;
    header[9] = colourType;
    AppendChunk(file, "IHDR", header);
    return file;
}

// A well-formed header claiming `side` x `side` RGBA pixels, then a few bytes of a deflate stream that
// breaks off.
std::vector<std::uint8_t> HugeClaimPng(std::uint32_t side) {
    std::vector<std::uint8_t> file = SquarePngHeader(side, 8, 6); // 8 bits per component, RGBA
    AppendChunk(file, "IDAT", {0x78, 0x9C, 0x62, 0x60, 0x18, 0x05});
    AppendChunk(file, "IEND", {});
    return file;
}

// A grey image of one bit per pixel, all black, `side` pixels square, compressed as far as zlib goes: at
// 16384 a side it is about 33 KB, within what deflate can expand to its 32 MB of rows, and it decodes
// to 1 GiB of RGBA.
std::vector<std::uint8_t> BlackOneBitPng(std::uint32_t side) {
    std::vector<std::uint8_t> file = SquarePngHeader(side, 1, 0); // 1 bit per pixel, grey
    // Each row: filter type 0, then side / 8 bytes of black.
    std::vector<std::uint8_t> row(1 + (side + 7) / 8, 0);
    std::vector<std::uint8_t> compressed;
    z_stream zlib{};
    if (deflateInit(&zlib, Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("BlackOneBitPng: deflateInit failed");
    }
    std::uint8_t out[16384];
    for (std::uint32_t y = 0; y <= side; ++y) {
        const bool last = y == side;
        zlib.next_in = row.data();
        zlib.avail_in = last ? 0 : uInt(row.size());
        do {
            zlib.next_out = out;
            zlib.avail_out = sizeof out;
            deflate(&zlib, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.insert(compressed.end(), out, out + (sizeof out - zlib.avail_out));
        } while (zlib.avail_out == 0);
    }
    deflateEnd(&zlib);
    AppendChunk(file, "IDAT", compressed);
    AppendChunk(file, "IEND", {});
    return file;
}

// Images at and past the largest decoded size taken (2048 x 2048 pixels), and a header that claims more
// pixels than its data can hold: refused from the header, before the pixel buffer is made, however small
// the file.
struct DecodedSizeCase {
    const char* name;
    std::vector<std::uint8_t> (*file)();
    const char* refusal; // null: the image decodes
};

void PrintTo(const DecodedSizeCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<std::uint8_t> BlackRgba(std::uint32_t width, std::uint32_t height) {
    return testsupport::EncodePng(width, height,
                                  std::vector<Bytes>(std::size_t(width) * height, Bytes{0, 0, 0, 255}), true);
}

const DecodedSizeCase DecodedSizes[] = {
    {"AtTheCap", [] { return BlackRgba(2048, 2048); }, nullptr},
    {"OneRowOverTheCap", [] { return BlackRgba(2048, 2049); },
     "it claims 2048 x 2049 pixels, which decode to 16785408 bytes, more than the 16777216 (2048 x 2048 "
     "pixels) an image may take"},
    {"OneBitPerPixel16384", [] { return BlackOneBitPng(16384); },
     "it claims 16384 x 16384 pixels, which decode to 1073741824 bytes, more than the 16777216 (2048 x 2048 "
     "pixels) an image may take"},
    {"ClaimBeyondItsData", [] { return HugeClaimPng(16384); },
     "it claims 16384 x 16384 pixels, more than its 6 bytes of compressed data can hold"},
};

class UIImageDecodedSize : public UIImageTest, public ::testing::WithParamInterface<DecodedSizeCase> {};

// The process's high-water marks, in kB: of its resident memory (what it has written) and of its address
// space (what it has allocated, written or not).
struct MemoryPeaks {
    long resident = -1;
    long mapped = -1;
};

MemoryPeaks ReadMemoryPeaks() {
    MemoryPeaks peaks;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        std::istringstream fields(line);
        std::string key;
        long kilobytes = -1;
        fields >> key >> kilobytes;
        if (key == "VmHWM:") {
            peaks.resident = kilobytes;
        } else if (key == "VmPeak:") {
            peaks.mapped = kilobytes;
        }
    }
    return peaks;
}

// The decoder's memory is measured in a fresh process: here, building the file took as much as decoding it
// would (the source pixels), and a peak that memory once reached does not rise again when it is reused.
TEST_P(UIImageDecodedSize, LargestImageDecodesAndALargerOneIsRefusedBeforeAllocating) {
    const std::string name = Name(".png");
    const std::string path = bundle.Write(name, GetParam().file());
    const auto child = testsupport::RunChildTest("UIImageDecodedSizeChild.Loads",
                                                 {{"GADGET_IMAGE_CASE", GetParam().name},
                                                  {"GADGET_IMAGE_BUNDLE", bundle.Path().string()},
                                                  {"GADGET_IMAGE_NAME", name},
                                                  {"GADGET_IMAGE_PATH", path}});
    EXPECT_EQ(child.status, 0) << child.output;
    EXPECT_TRUE(child.Done()) << child.output;
}

TEST(UIImageDecodedSizeChild, Loads) {
    ONLY_IN_A_CHILD_PROCESS();
    const std::string caseName = testsupport::ChildSetting("GADGET_IMAGE_CASE");
    const auto row = std::find_if(std::begin(DecodedSizes), std::end(DecodedSizes),
                                  [&](const DecodedSizeCase& c) { return c.name == caseName; });
    ASSERT_NE(row, std::end(DecodedSizes)) << caseName;
    NSBundle::SetMainBundlePath(testsupport::ChildSetting("GADGET_IMAGE_BUNDLE"));
    const MemoryPeaks before = ReadMemoryPeaks();
    ASSERT_GT(before.resident, 0);
    ASSERT_GT(before.mapped, 0);
    std::shared_ptr<UIImage> image;
    std::string refusal;
    try {
        image = UIImage::LoadNamed(testsupport::ChildSetting("GADGET_IMAGE_NAME"));
    } catch (const Exception& error) {
        refusal = error.Message();
    }
    const MemoryPeaks after = ReadMemoryPeaks();
    const long resident = after.resident - before.resident;
    const long mapped = after.mapped - before.mapped;
    std::cout << "peaks rose by " << resident << " kB resident, " << mapped << " kB mapped" << std::endl;
    if (row->refusal == nullptr) {
        ASSERT_NE(image, nullptr) << refusal;
        EXPECT_EQ(image->Size().width, 2048.0f);
        EXPECT_EQ(image->CGImage()->PremultipliedPixel(2047, 2047), (Bytes{0, 0, 0, 255}));
        // The measure sees a decoder's pixels: 16384 kB, less what the process had once held and freed.
        EXPECT_GE(resident, 12 * 1024);
    } else {
        EXPECT_EQ(refusal, "UIImage: " + testsupport::ChildSetting("GADGET_IMAGE_PATH") +
                               " is there but cannot be decoded: " + row->refusal);
        // Allocating the pixels would raise the mapped peak by 16 MB or, at 16384 a side, 1 GiB, and
        // writing them the resident one too.
        EXPECT_LT(resident, 8 * 1024);
        EXPECT_LT(mapped, 8 * 1024);
        EXPECT_EQ(UIImage::ImageNamed(testsupport::ChildSetting("GADGET_IMAGE_NAME")), nullptr);
    }
    testsupport::ChildTestDone(false);
}

INSTANTIATE_TEST_SUITE_P(Files, UIImageDecodedSize, ::testing::ValuesIn(DecodedSizes),
                         testsupport::CaseName());

// What is in the bundle under an image's name but cannot be read as a file: LoadNamed says what is wrong
// with it (not a libpng complaint about the empty data an unread file gives), ImageNamed gives null, and a
// FIFO is refused at once rather than waited on.
struct UnreadableCase {
    const char* name;
    void (*make)(const std::filesystem::path& file);
    bool tooLarge;
    const char* says;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) {
    *os << c.name;
}

const UnreadableCase Unreadables[] = {
    {"Fifo", [](const std::filesystem::path& file) { testsupport::MakeFifo(file); }, false,
     "is a FIFO, not a regular file"},
    {"LinkToDevZero",
     [](const std::filesystem::path& file) { std::filesystem::create_symlink("/dev/zero", file); }, false,
     "is a character device, not a regular file"},
    // A regular file that not even root may read (a write-only sysctl), as tests run as root.
    {"LinkToAnUnreadableFile",
     [](const std::filesystem::path& file) {
         std::filesystem::create_symlink("/proc/sys/vm/drop_caches", file);
     },
     false, "cannot be opened (Permission denied)"},
    {"OneByteOverTheCap",
     [](const std::filesystem::path& file) {
         std::ofstream(file, std::ios::binary).write("\x89PNG\r\n\x1A\n", 8);
         std::filesystem::resize_file(file, 4 * 1024 * 1024 + 1);
     },
     true, "is 4194305 bytes, over the cap of 4194304 bytes"},
};

class UIImageUnreadable : public UIImageTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UIImageUnreadable, LoadNamedSaysWhatIsWrongAndImageNamedGivesNull) {
    const std::string name = std::string(GetParam().name) + "-unreadable.png";
    const std::filesystem::path file = bundle.File(name);
    GetParam().make(file);
    try {
        testsupport::CallGuardedAgainstFifo(file, [&] { return UIImage::LoadNamed(name); });
        FAIL() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(typeid(error), GetParam().tooLarge ? typeid(OverflowException) : typeid(Exception))
            << error.what();
        EXPECT_EQ(error.Message(), "UIImage: " + file.string() + ": " + GetParam().says);
        EXPECT_THAT(error.Message(), ::testing::Not(::testing::HasSubstr("invalid argument")));
    }
    EXPECT_EQ(testsupport::CallGuardedAgainstFifo(file, [&] { return UIImage::ImageNamed(name); }), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, UIImageUnreadable, ::testing::ValuesIn(Unreadables), testsupport::CaseName());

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
