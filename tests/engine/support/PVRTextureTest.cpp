// PVR files: the level walk for each size and depth, tag and pixel-type handling, refusal of files
// shorter than their header or their levels (at every truncation), and the upload seen by drawing.
#include "engine/support/PVRTexture.h"

#include "engine/Texture2D.h"
#include "platform/system/Errors.h"
#include "tests/support/CaseName.h"
#include "tests/support/FifoGuard.h"
#include "tests/support/GLTest.h"
#include "tests/support/ImageFixtures.h"

#include <filesystem>
#include <ostream>
#include <typeinfo>

namespace {

using Limelight::Support::PVRTexture;
using testsupport::PixelNear;
using testsupport::Rgba;

// Pixel-type codes in the header's flags word; FlagBitsAboveThePixelType shows that 0x8000 set
// above the code still leaves PVRTC4.
constexpr std::uint32_t PVRTC2 = 0x18;
constexpr std::uint32_t PVRTC4 = 0x19;

// Writes little-endian into bytes that already exist, so the vector must reach offset + 4.
void PutLE32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = std::uint8_t(value >> (8 * i));
    }
}

// A file of `width` x `height`, `flags`, `dataLength`, followed by `dataLength` bytes of `fill` (all
// 0xFF decodes to opaque white whatever the block layout).
std::vector<std::uint8_t> PvrFile(std::uint32_t width, std::uint32_t height, std::uint32_t flags,
                                  std::uint32_t dataLength, const char* tag = "PVR!",
                                  std::uint8_t fill = 0xFF) {
    // A 52-byte header whose first word is its own length; height comes before width, the flags
    // are at 16, the data length at 20 and the tag at 44.
    std::vector<std::uint8_t> bytes(52, 0);
    PutLE32(bytes, 0, 52);
    PutLE32(bytes, 4, height);
    PutLE32(bytes, 8, width);
    PutLE32(bytes, 12, 99); // numMipmaps, which must play no part
    PutLE32(bytes, 16, flags);
    PutLE32(bytes, 20, dataLength);
    for (int i = 0; i < 4; ++i) {
        bytes[44 + i] = std::uint8_t(tag[i]);
    }
    // Growing the vector appends the level data after the header, dataLength bytes of fill.
    bytes.resize(52 + dataLength, fill);
    return bytes;
}

// One entry per level, in the order ImageData keeps them.
std::vector<std::size_t> LevelSizes(const PVRTexture& pvr) {
    std::vector<std::size_t> sizes;
    for (const auto& level : pvr.ImageData()) {
        sizes.push_back(level.size());
    }
    return sizes;
}

struct LevelCase {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const LevelCase& c) { return out << c.name; }
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t flags;
    std::uint32_t dataLength;
    std::vector<std::size_t> sizes;
    GLint internalFormat;
};

// 64 x 64 at 4 bpp halves to 1 x 1 with every level at least 32 bytes: 2048 + 512 + 128 + 4 * 32 =
// 2816; at 2 bpp it is 1024 + 256 + 64 + 4 * 32 = 1472. The data length alone ends the walk, so
// SingleLevel keeps one level and NoData none.
const LevelCase LevelCases[] = {
    {"Square64FourBits",
     64,
     64,
     PVRTC4,
     2816,
     {2048, 512, 128, 32, 32, 32, 32},
     GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG},
    {"Square64TwoBits",
     64,
     64,
     PVRTC2,
     1472,
     {1024, 256, 64, 32, 32, 32, 32},
     GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG},
    {"Wide128x32FourBits",
     128,
     32,
     PVRTC4,
     2880,
     {2048, 512, 128, 64, 32, 32, 32, 32},
     GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG},
    {"SingleLevel", 64, 64, PVRTC4, 2048, {2048}, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG},
    {"FlagBitsAboveThePixelType", 8, 8, 0x8000 | PVRTC4, 32, {32}, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG},
    {"NoData", 8, 8, PVRTC2, 0, {}, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG},
};

class PVRTextureLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(PVRTextureLevels, WalkGivesTheLevelSizes) {
    const LevelCase& c = GetParam();
    PVRTexture pvr;
    // The header always claims 99 mipmaps; only dataLength decides how many levels come out.
    pvr.UnpackPVRData(PvrFile(c.width, c.height, c.flags, c.dataLength));
    EXPECT_EQ(LevelSizes(pvr), c.sizes);
    EXPECT_EQ(pvr.Width(), c.width);
    EXPECT_EQ(pvr.Height(), c.height);
    EXPECT_EQ(pvr.InternalFormat(), c.internalFormat);
}

INSTANTIATE_TEST_SUITE_P(Files, PVRTextureLevels, ::testing::ValuesIn(LevelCases), testsupport::CaseName());

TEST(PVRTexture, LevelsCopyTheirBytesInOrder) {
    // 64 bytes at 8 x 8 and 4 bpp are two 32-byte levels, 8 x 8 then 4 x 4.
    auto file = PvrFile(8, 8, PVRTC4, 64);
    for (std::size_t i = 0; i < 64; ++i) {
        file[52 + i] = std::uint8_t(i);
    }
    PVRTexture pvr;
    pvr.UnpackPVRData(file);
    ASSERT_EQ(pvr.ImageData().size(), 2u);
    EXPECT_EQ(pvr.ImageData()[0].front(), 0);
    EXPECT_EQ(pvr.ImageData()[0].back(), 31);
    EXPECT_EQ(pvr.ImageData()[1].front(), 32);
    EXPECT_EQ(pvr.ImageData()[1].back(), 63);
}

TEST(PVRTexture, OtherPixelTypesStoreNothing) {
    for (std::uint32_t flags : {0x10u, 0x0Cu, 0x1Au, 0x1800u}) {
        PVRTexture pvr;
        // These flags name none of the PVRTC codes, yet the tag is the valid "PVR!", so the file
        // is read without error but nothing is kept.
        pvr.UnpackPVRData(PvrFile(64, 64, flags, 16384));
        EXPECT_TRUE(pvr.ImageData().empty()) << "flags " << flags;
        EXPECT_EQ(pvr.Width(), 0u);
        EXPECT_EQ(pvr.Height(), 0u);
        // InternalFormat keeps its 4 bpp default when no PVRTC type is found.
        EXPECT_EQ(pvr.InternalFormat(), GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG);
    }
}

struct RefusedCase {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const RefusedCase& c) { return out << c.name; }
    std::vector<std::uint8_t> bytes;
    // A substring the error's text must contain, not the whole message.
    const char* says;
};

std::vector<std::uint8_t> Shortened(std::vector<std::uint8_t> bytes, std::size_t by) {
    bytes.resize(bytes.size() - by);
    return bytes;
}

// LevelPastDataLength: level 0 takes 2048 of 2050 bytes, leaving 2 for the 512 that level 1 needs;
// FirstLevelPastDataLength: 64 x 64 at 2 bpp needs 1024 and has 100.
const RefusedCase RefusedCases[] = {
    {"TagWithoutBang", PvrFile(8, 8, PVRTC4, 32, "PVR?"), "tag"},
    {"TagLowerCase", PvrFile(8, 8, PVRTC4, 32, "pvr!"), "tag"},
    {"TagOfAnotherPixelType", PvrFile(8, 8, 0x10, 32, "PVRX"), "tag"},
    {"ShorterThanHeader", std::vector<std::uint8_t>(51, 0), "shorter than its 52-byte header"},
    {"DataLengthPastTheEnd", Shortened(PvrFile(8, 8, PVRTC4, 32), 1), "runs past the end of the file"},
    {"LevelPastDataLength", PvrFile(64, 64, PVRTC4, 2050),
     "level 1 runs past the data length (needs 512 bytes, 2 left)"},
    {"FirstLevelPastDataLength", PvrFile(64, 64, PVRTC2, 100), "level 0 runs past the data length"},
};

class PVRTextureRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(PVRTextureRefused, RaisesInvalidOperationAndKeepsNothing) {
    PVRTexture pvr;
    try {
        pvr.UnpackPVRData(GetParam().bytes);
        FAIL() << "the file was taken";
    } catch (const platform::InvalidOperationException& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr(GetParam().says));
    }
    // A refused file leaves no levels and no size behind, not even the levels read before the
    // failing one.
    EXPECT_TRUE(pvr.ImageData().empty());
    EXPECT_EQ(pvr.Width(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, PVRTextureRefused, ::testing::ValuesIn(RefusedCases),
                         testsupport::CaseName());

class PVRTextureFile : public testsupport::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // Untouched pixels read as the clear colour, opaque blue, which the drawing test expects
        // outside the texture.
        UsePixelProjection();
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Each test writes its files into its own folder.
    testsupport::TempFolder folder;
};

// Paths at which there is no file to read, relative to the test's folder.
struct NoFileCase {
    const char* name;
    const char* path;
};

// A path that runs through a regular file as if it were a directory is reported as no such file,
// like an absent one.
const NoFileCase NoFileCases[] = {
    {"Missing", "absent.pvr"},
    {"BelowAFile", "glow.pvr/inner.pvr"},
};

void PrintTo(const NoFileCase& c, std::ostream* os) {
    *os << c.name;
}

class PVRTextureNoFile : public PVRTextureFile, public ::testing::WithParamInterface<NoFileCase> {};

TEST_P(PVRTextureNoFile, RaisesFileNotFoundWithThePath) {
    // glow.pvr must exist for BelowAFile to put a file where a directory is expected.
    folder.Write("glow.pvr", PvrFile(8, 8, PVRTC4, 32));
    const std::string path = (folder.Path() / GetParam().path).string();
    try {
        PVRTexture pvr(path);
        FAIL() << "no file, yet a texture was made";
    } catch (const platform::FileNotFoundException& error) {
        EXPECT_EQ(error.Message(), "PVRTexture: " + path + ": no such file");
        EXPECT_EQ(error.Path(), path);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, PVRTextureNoFile, ::testing::ValuesIn(NoFileCases), testsupport::CaseName());

// Paths at which something is there, but nothing the loader may read: refused at once, naming the file. A
// FIFO must not be waited on; a file over the cap is not read at all.
struct UnreadableCase {
    const char* name;
    const char* path;
    bool tooLarge;
    const char* says;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) {
    *os << c.name;
}

// The cap is 4 * 1024 * 1024 bytes, and huge.pvr is grown to one byte over it.
const UnreadableCase UnreadableCases[] = {
    {"Directory", "Textures.pvr", false, "is a directory, not a regular file"},
    {"Fifo", "pipe.pvr", false, "is a FIFO, not a regular file"},
    {"LinkToDevZero", "zero.pvr", false, "is a character device, not a regular file"},
    {"OneByteOverTheCap", "huge.pvr", true, "is 4194305 bytes, over the cap of 4194304 bytes"},
};

class PVRTextureUnreadable : public PVRTextureFile, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(PVRTextureUnreadable, RaisesNamingTheFileAndWhatIsWrong) {
    // All four things are made for every case, so each path is looked up among the others.
    std::filesystem::create_directory(folder.Path() / "Textures.pvr");
    testsupport::MakeFifo(folder.Path() / "pipe.pvr");
    // The link resolves to a character device, and the message names what it points to, not the
    // link itself.
    std::filesystem::create_symlink("/dev/zero", folder.Path() / "zero.pvr");
    std::filesystem::resize_file(folder.Write("huge.pvr", PvrFile(8, 8, PVRTC4, 32)), 4 * 1024 * 1024 + 1);
    const std::string path = (folder.Path() / GetParam().path).string();
    try {
        testsupport::CallGuardedAgainstFifo(folder.Path() / "pipe.pvr", [&] { PVRTexture pvr(path); });
        FAIL() << "a texture was made";
    } catch (const platform::Exception& error) {
        // typeid matches the exact type: only the size case may be OverflowException, and the
        // others must be platform::Exception itself, not a subtype.
        EXPECT_EQ(typeid(error),
                  GetParam().tooLarge ? typeid(platform::OverflowException) : typeid(platform::Exception))
            << error.what();
        EXPECT_EQ(error.Message(), "PVRTexture: " + path + ": " + GetParam().says);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, PVRTextureUnreadable, ::testing::ValuesIn(UnreadableCases),
                         testsupport::CaseName());

// 16 x 16 at 4 bits per pixel with five levels: 128 + 32 + 32 + 32 + 32 bytes.
TEST_F(PVRTextureFile, EveryTruncationIsRefusedNamingTheFileBeforeAnyUpload) {
    // 52 + 256 = 308 bytes; each shorter length either cuts the header or ends before the data
    // length the header declares.
    const auto whole = PvrFile(16, 16, PVRTC4, 256);
    GLuint before = 0;
    glGenTextures(1, &before);
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const std::string path = folder.Write(
            "cut.pvr", std::vector<std::uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(length)));
        try {
            PVRTexture pvr(path);
            ADD_FAILURE() << "length " << length << " was taken";
        } catch (const platform::InvalidOperationException& error) {
            EXPECT_THAT(error.what(), ::testing::HasSubstr(path)) << "length " << length;
        }
    }
    // Nothing was generated on the way: the next name follows the one taken before the loop.
    GLuint after = 0;
    glGenTextures(1, &after);
    EXPECT_EQ(after, before + 1);
    glDeleteTextures(1, &before);
    glDeleteTextures(1, &after);

    // The whole file loads and gets a GL name, and its level data is not kept once the texture is
    // made.
    PVRTexture pvr(folder.Write("whole.pvr", whole));
    EXPECT_NE(pvr.Name(), 0u);
    EXPECT_TRUE(pvr.ImageData().empty());
}

TEST_F(PVRTextureFile, TextureFromFileIsUploadedAndDrawnAtItsPixelSize) {
    for (std::uint32_t type : {PVRTC4, PVRTC2}) {
        const std::uint32_t dataLength = type == PVRTC4 ? 256 : 32 * 5;
        const Limelight::Texture2D texture(folder.Write("white.pvr", PvrFile(16, 16, type, dataLength)));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_NE(texture.Name(), 0u);
        EXPECT_EQ(texture.PixelsWide(), 16);
        EXPECT_EQ(texture.PixelsHigh(), 16);
        EXPECT_EQ(texture.ContentSize(), platform::CGSizeMake(16, 16));
        // MaxS and MaxT of 1 mean the 16 x 16 content fills the texture, with no padding to sample
        // past.
        EXPECT_EQ(texture.MaxS(), 1.0f);
        EXPECT_EQ(texture.MaxT(), 1.0f);
        EXPECT_EQ(texture.PixelFormat(), Limelight::Texture2DPixelFormat(0));
        EXPECT_FALSE(texture.HasPremultipliedAlpha());
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
        // Magnified texels are not blended with their neighbours, so the drawn edge stays sharp.
        EXPECT_EQ(filter, GL_NEAREST);

        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // Drawn at (4, 4), the 16 x 16 texture covers pixels 4 to 19 both ways; (20, 12) and (12,
        // 20) lie just beyond and must keep the clear blue exactly, while the tolerance of 8
        // inside leaves room for the GL's own decoding.
        texture.DrawAtPoint(platform::CGPointMake(4, 4));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        // Client state is turned off again so the next pass of the loop starts from the same GL
        // state.
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisable(GL_TEXTURE_2D);
        EXPECT_THAT(ReadPixel(4, 4), PixelNear(Rgba{255, 255, 255, 255}, 8)) << "type " << type;
        EXPECT_THAT(ReadPixel(19, 19), PixelNear(Rgba{255, 255, 255, 255}, 8));
        EXPECT_THAT(ReadPixel(20, 12), PixelNear(Rgba{0, 0, 255, 255}, 0));
        EXPECT_THAT(ReadPixel(12, 20), PixelNear(Rgba{0, 0, 255, 255}, 0));
    }
}

TEST_F(PVRTextureFile, OtherPixelTypeGivesAnEmptyTexture) {
    const Limelight::Texture2D texture(folder.Write("plain.pvr", PvrFile(16, 16, 0x10, 1024)));
    // A file of another pixel type is read without error but leaves no texture name and a zero
    // size.
    EXPECT_EQ(texture.Name(), 0u);
    EXPECT_EQ(texture.PixelsWide(), 0);
    EXPECT_EQ(texture.ContentSize(), platform::CGSizeMake(0, 0));
}

TEST_F(PVRTextureFile, GLErrorOnALevelNamesTheLevel) {
    // Twenty 1 x 1 levels: GL refuses levels beyond log2 of its largest texture size, well below 20.
    const auto file = PvrFile(1, 1, PVRTC4, 32 * 20);
    try {
        PVRTexture pvr(folder.Write("long.pvr", file));
        FAIL() << "twenty levels were taken";
    } catch (const platform::InvalidOperationException& error) {
        EXPECT_THAT(error.what(),
                    ::testing::MatchesRegex(".*uploading level [0-9]+ failed with GL_INVALID_VALUE.*"));
    }
}

} // namespace
