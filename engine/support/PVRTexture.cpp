// PVR file reading: header checks, the level walk (kept inside the file and its declared data length)
// and the per-level upload, compressed or through the PVRTC decoder.
#include "engine/support/PVRTexture.h"

#include "engine/support/PVRTCDecoder.h"
#include "platform/foundation/BundleFile.h"
#include "platform/system/Errors.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace Limelight::Support {

namespace {

// Low byte of the header's flags field for the two pixel types this reader takes; any other value
// makes UnpackPVRData return without storing anything.
constexpr std::uint8_t PixelTypePVRTC2 = 0x18;
constexpr std::uint8_t PixelTypePVRTC4 = 0x19;
// Bytes per block at either bit depth; the level walk multiplies the block count by it.
constexpr std::uint64_t BlockBytes = 8;

// The tag every PVR file carries at offset 44.
const std::array<char, 4>& Identifier() {
    // Built once from the text and compared byte by byte with offsets 44 to 47, where the pvrTag
    // field lies.
    static const std::array<char, 4> identifier = [] {
        const char text[] = "PVR!";
        return std::array<char, 4>{text[0], text[1], text[2], text[3]};
    }();
    return identifier;
}

// Joins four bytes, low byte first; callers keep offset + 3 inside the span, as the header-size
// check does for ReadHeader.
std::uint32_t ReadLE32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return std::uint32_t(bytes[offset]) | (std::uint32_t(bytes[offset + 1]) << 8) |
           (std::uint32_t(bytes[offset + 2]) << 16) | (std::uint32_t(bytes[offset + 3]) << 24);
}

PVRTexture::PVRTexHeader ReadHeader(std::span<const std::uint8_t> bytes) {
    std::array<std::uint32_t, 13> f{};
    for (std::size_t i = 0; i < f.size(); ++i) {
        f[i] = ReadLE32(bytes, i * 4);
    }
    // Fields fill the struct in file order, field i from offset i * 4.
    return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12]};
}

std::string GLErrorName(GLenum error) {
    switch (error) {
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW:
        return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW:
        return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    default: {
        char hex[16];
        // Codes not listed print as at least four uppercase hex digits; for example, 0x1234 gives
        // "GL error 0x1234".
        std::snprintf(hex, sizeof hex, "0x%04X", unsigned(error));
        return std::string("GL error ") + hex;
    }
    }
}

// The bundle's textures are all under 200 KB; a 2048 x 2048 texture at 4 bits per pixel with all its
// levels is under 3 MB, so no texture the toy could use is refused.
constexpr platform::BundleFileReader PvrFiles{"PVRTexture:", 4 * 1024 * 1024};

} // namespace

// The path member is set before the unpack so that Where can name the file in an error from either
// step.
PVRTexture::PVRTexture(const std::string& path)
    : path(path) {
    UnpackPVRData(platform::ReadBundleFile(path, PvrFiles));
    CreateGLTexture();
}

std::string PVRTexture::Where() const {
    return "PVRTexture: " + (path.empty() ? std::string("(data)") : path) + ": ";
}

void PVRTexture::UnpackPVRData(std::span<const std::uint8_t> bytes) {
    // Checked first because ReadHeader and the tag test read all 52 header bytes without bounds
    // checks.
    if (bytes.size() < HeaderSize) {
        throw platform::InvalidOperationException(Where() + "the file is " + std::to_string(bytes.size()) +
                                                  " bytes, shorter than its " + std::to_string(HeaderSize) +
                                                  "-byte header");
    }
    const PVRTexHeader header = ReadHeader(bytes);
    const auto& identifier = Identifier();
    for (std::size_t i = 0; i < identifier.size(); ++i) {
        if (bytes[44 + i] != std::uint8_t(identifier[i])) {
            throw platform::InvalidOperationException(Where() +
                                                      "not a PVR texture file (its tag is not PVR!)");
        }
    }
    const std::uint8_t pixelType = header.flags & 0xFF;
    if (pixelType != PixelTypePVRTC4 && pixelType != PixelTypePVRTC2) {
        return;
    }
    // Cannot wrap, since the check above left at least HeaderSize bytes.
    const std::uint64_t available = bytes.size() - HeaderSize;
    if (header.dataLength > available) {
        throw platform::InvalidOperationException(
            Where() + "its data length " + std::to_string(header.dataLength) +
            " runs past the end of the file (" + std::to_string(available) + " bytes of level data)");
    }
    const bool twoBits = pixelType == PixelTypePVRTC2;
    std::vector<std::vector<std::uint8_t>> levels;
    levels.reserve(10);
    std::uint64_t offset = 0;
    std::uint64_t w = header.width;
    std::uint64_t h = header.height;
    // Levels are taken until the data length is used up exactly; a dataLength of 0 stores no
    // level, so CreateGLTexture later makes no texture.
    while (offset < header.dataLength) {
        // At least 2 blocks each way. At 256 x 256, 4 bits gives 64 x 64 blocks, or 32768 bytes,
        // and 2 bits gives 32 x 64 blocks, or 16384 bytes; a 4 x 4 level still takes 2 x 2 blocks,
        // or 32 bytes.
        const std::uint64_t across = std::max<std::uint64_t>(twoBits ? w / 8 : w / 4, 2);
        const std::uint64_t down = std::max<std::uint64_t>(h / 4, 2);
        const std::uint64_t size = across * down * BlockBytes;
        const std::uint64_t left = header.dataLength - offset;
        // A remainder shorter than the next level raises instead of being dropped; since each
        // level is at least 32 bytes, the loop always ends.
        if (size > left) {
            throw platform::InvalidOperationException(
                Where() + "level " + std::to_string(levels.size()) + " runs past the data length (needs " +
                std::to_string(size) + " bytes, " + std::to_string(left) + " left)");
        }
        // In bounds because offset + size stays within dataLength, which the earlier check keeps
        // within the file.
        const auto begin = bytes.begin() + std::ptrdiff_t(HeaderSize + offset);
        levels.emplace_back(begin, begin + std::ptrdiff_t(size));
        offset += size;
        w = std::max<std::uint64_t>(w / 2, 1);
        h = std::max<std::uint64_t>(h / 2, 1);
    }
    // Members change only here, after every check passed, so a throw above leaves the loader as it
    // was.
    imageData = std::move(levels);
    internalFormat = twoBits ? GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG : GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG;
    width = header.width;
    height = header.height;
}

void PVRTexture::CreateGLTexture() {
    if (imageData.empty()) {
        return;
    }
    texture = GLTexture::Generate();
    glBindTexture(GL_TEXTURE_2D, texture.Name());
    // Chosen per texture: with the extension the blocks are uploaded as they are, otherwise each
    // level is first decoded to RGBA.
    const bool compressed = HasGLExtension("GL_IMG_texture_compression_pvrtc");
    const bool twoBits = internalFormat == GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG;
    // The level walk kept every level inside the file, so each side fits the GL's signed sizes.
    GLsizei w = GLsizei(width);
    GLsizei h = GLsizei(height);
    for (std::size_t i = 0; i < imageData.size(); ++i) {
        const auto& level = imageData[i];
        if (compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, GLint(i), GLenum(internalFormat), w, h, 0,
                                   GLsizei(level.size()), level.data());
        } else {
            std::vector<std::uint8_t> rgba;
            try {
                rgba = DecodePVRTC(level.data(), level.size(), w, h, twoBits);
            } catch (const platform::ArgumentException& error) {
                throw platform::InvalidOperationException(Where() + "level " + std::to_string(i) +
                                                          " cannot be decoded: " + error.what());
            }
            glTexImage2D(GL_TEXTURE_2D, GLint(i), GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        }
        // Checked after each level, so the first failing upload stops the loop and reports its
        // level number.
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            throw platform::InvalidOperationException(Where() + "uploading level " + std::to_string(i) +
                                                      " failed with " + GLErrorName(error));
        }
        // Halved as in the level walk, so each level's size matches the byte count split off for
        // it.
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    // Reached only when every level was uploaded; after a throw the levels stay stored.
    imageData.clear();
}

} // namespace Limelight::Support
