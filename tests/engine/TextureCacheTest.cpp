// The texture cache: one texture per full path, the root folder and letter case in the keys, PVR by
// extension in any case, and errors that leave nothing behind.
#include "engine/TextureCache.h"

#include "platform/foundation/NSBundle.h"
#include "platform/system/Errors.h"
#include "tests/support/GLTest.h"
#include "tests/support/ImageFixtures.h"

namespace {

using Limelight::TextureCache;
using Bytes = std::array<std::uint8_t, 4>;

// Checks that TextureCache keeps one texture per joined path, so a later request needs neither the
// file nor a new GL texture. The fixture points both the working directory and the main bundle at
// a fresh temporary folder and resets the shared cache around each test, undoing these steps in
// reverse order. PvrFile8x8 writes six 32-bit fields low byte first, the tag PVR! at byte 44 and
// 32 bytes of 0xFF after the first 52 bytes, and this loads as an 8 x 8 texture. The tests cover
// the root folder, letter case, failed loads and bad paths.
std::vector<std::uint8_t> PvrFile8x8() {
    std::vector<std::uint8_t> bytes(52 + 32, 0xFF);
    const std::uint32_t fields[] = {52, 8, 8, 1, 0x19, 32};
    for (std::size_t f = 0; f < 6; ++f) {
        for (int i = 0; i < 4; ++i) {
            bytes[f * 4 + i] = std::uint8_t(fields[f] >> (8 * i));
        }
    }
    const char tag[] = "PVR!";
    std::copy(tag, tag + 4, bytes.begin() + 44);
    return bytes;
}

// The bundle is a temporary folder and also the working directory, as the process entry makes it.
class TextureCacheTest : public testsupport::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        previous = std::filesystem::current_path();
        std::filesystem::current_path(bundle.Path());
        platform::NSBundle::SetMainBundlePath(bundle.Path().string());
        // Clears whatever earlier tests cached in the shared instance.
        TextureCache::Shared().ResetForTesting();
    }
    void TearDown() override {
        TextureCache::Shared().ResetForTesting();
        platform::NSBundle::SetMainBundlePath({});
        std::filesystem::current_path(previous);
        GLTest::TearDown();
    }

    // Image names are unique per test: the platform keeps every image it decoded for the process.
    std::string Png(const std::string& folder) const {
        // A 3 x 2 PNG named after the test. With a folder it is written there, but only the bare
        // name is returned, for requests made under a root folder.
        const std::string name =
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png";
        bundle.Write(folder.empty() ? name : folder + "/" + name,
                     testsupport::EncodePng(3, 2, std::vector<Bytes>(6, Bytes{1, 2, 3, 255}), true));
        return name;
    }

    testsupport::TempFolder bundle;
    std::filesystem::path previous;
};

// The second request loads nothing: it needs no file (the file is gone by then) and makes and binds no
// GL texture (loading binds the new one).
TEST_F(TextureCacheTest, SecondRequestForAPathLoadsNothingAndGivesTheSameTexture) {
    auto& cache = TextureCache::Shared();
    // No root folder is set after a reset.
    EXPECT_FALSE(cache.BasePath().has_value());
    bundle.Write("glow.pvr", PvrFile8x8());
    const struct {
        std::string name;
        platform::CGSize size;
    } images[] = {{Png(""), {3, 2}}, {"glow.pvr", {8, 8}}};
    for (const auto& [name, size] : images) {
        SCOPED_TRACE(name);
        const auto first = cache.AddImage(name);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->ContentSize(), size);
        const GLuint glName = first->Name();
        // With the file deleted, only the cache can supply the texture.
        ASSERT_TRUE(std::filesystem::remove(bundle.File(name)));

        // The sentinel stays bound only if neither request below creates and binds a texture.
        GLuint sentinel = 0;
        glGenTextures(1, &sentinel);
        glBindTexture(GL_TEXTURE_2D, sentinel);
        EXPECT_EQ(cache.AddImage(name), first);
        // The const char* overload shares the string overload's key.
        EXPECT_EQ(cache.AddImage(name.c_str()), first);
        EXPECT_EQ(first->Name(), glName);
        EXPECT_TRUE(glIsTexture(glName));
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(bound), sentinel) << "a texture was made";
        glDeleteTextures(1, &sentinel);
    }
}

TEST_F(TextureCacheTest, KeysAreTheJoinedPathsAndALaterRootLeavesThemAlone) {
    const std::string name = Png("Textures");
    auto& cache = TextureCache::Shared();
    // Root Textures plus the bare name gives the key Textures/<name>. A trailing slash on the
    // root, or no root or an empty root with the joined name, reaches the same key.
    cache.SetBasePath("Textures");
    const auto joined = cache.AddImage(name);
    ASSERT_NE(joined, nullptr);
    cache.SetBasePath("Textures/");
    EXPECT_EQ(cache.AddImage(name), joined);
    cache.SetBasePath(std::nullopt);
    EXPECT_EQ(cache.AddImage("Textures/" + name), joined);
    cache.SetBasePath("");
    EXPECT_EQ(cache.AddImage("Textures/" + name), joined);

    // A rooted path ignores the root folder and is its own key.
    cache.SetBasePath("Elsewhere");
    // The same file by its absolute path is cached under a key of its own.
    const std::string rooted = (bundle.Path() / "Textures" / name).string();
    const auto byRootedPath = cache.AddImage(rooted);
    EXPECT_NE(byRootedPath, joined);
    EXPECT_EQ(cache.AddImage(rooted), byRootedPath);
    // Under the root Elsewhere the relative name becomes Elsewhere/Textures/<name>, and no such
    // file exists.
    EXPECT_THROW(cache.AddImage("Textures/" + name), platform::ArgumentException);
}

TEST_F(TextureCacheTest, MissingImageRaisesTheArgumentErrorEndingWithTheFullPathAndIsTriedAgain) {
    auto& cache = TextureCache::Shared();
    cache.SetBasePath("Art");
    const std::string name =
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png";
    try {
        // A failed request caches nothing, so once the file exists the same name loads.
        cache.AddImage(name);
        FAIL() << "a missing image was taken";
    } catch (const platform::ArgumentException& error) {
        EXPECT_THAT(error.what(), ::testing::EndsWith("Art/" + name));
    }
    bundle.Write("Art/" + name, testsupport::EncodePng(1, 1, {Bytes{9, 9, 9, 255}}, false));
    const auto texture = cache.AddImage(name);
    ASSERT_NE(texture, nullptr);
    EXPECT_FALSE(texture->HasPremultipliedAlpha());
}

TEST_F(TextureCacheTest, PvrExtensionInAnyCaseLoadsAPvrFileAndKeysKeepTheirCase) {
    auto& cache = TextureCache::Shared();
    // The extension matches in any letter case: all three names load through the PVR path,
    // reporting format value 0 and a width of 8.
    for (const char* name : {"glow.pvr", "Glow.PVR", "GLOW.Pvr"}) {
        bundle.Write(name, PvrFile8x8());
        const auto texture = cache.AddImage(name);
        EXPECT_EQ(texture->PixelFormat(), Limelight::Texture2DPixelFormat(0)) << name;
        EXPECT_EQ(texture->PixelsWide(), 8) << name;
        EXPECT_NE(texture->Name(), 0u) << name;
    }
    // Keys are case-sensitive, so two spellings give two textures.
    EXPECT_NE(cache.AddImage("glow.pvr"), cache.AddImage("Glow.PVR"));
    // Not a PVR extension: looked up as an image, of which there is none.
    bundle.Write("glow.pvrx", PvrFile8x8());
    EXPECT_THROW(cache.AddImage("glow.pvrx"), platform::ArgumentException);
}

TEST_F(TextureCacheTest, FailedPvrLoadStoresNothingAndTheNextRequestTriesAgain) {
    auto& cache = TextureCache::Shared();
    // A missing PVR file raises FileNotFoundException, unlike the ArgumentException raised for a
    // missing image.
    EXPECT_THROW(cache.AddImage("absent.pvr"), platform::FileNotFoundException);
    auto bad = PvrFile8x8();
    // Byte 47 is the last byte of the tag, so the file is no longer accepted, and that failure is
    // not cached either.
    bad[47] = '?';
    bundle.Write("absent.pvr", bad);
    EXPECT_THROW(cache.AddImage("absent.pvr"), platform::InvalidOperationException);
    bundle.Write("absent.pvr", PvrFile8x8());
    const auto texture = cache.AddImage("absent.pvr");
    EXPECT_EQ(cache.AddImage("absent.pvr"), texture);
}

TEST_F(TextureCacheTest, NullOrInvalidPathIsRefused) {
    auto& cache = TextureCache::Shared();
    try {
        // The cast selects the const char* overload, which refuses null by naming the parameter
        // path.
        cache.AddImage(static_cast<const char*>(nullptr));
        FAIL() << "a null path was taken";
    } catch (const platform::ArgumentNullException& error) {
        EXPECT_EQ(error.ParamName(), "path");
    }
    // Seven characters with a NUL in the middle; the length argument keeps the NUL in the string.
    EXPECT_THROW(cache.AddImage(std::string("a\0b.png", 7)), platform::ArgumentException);
}

} // namespace
