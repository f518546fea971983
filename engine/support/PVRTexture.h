// Loader of PVR (version 2) texture files holding PVRTC data at 2 or 4 bits per pixel with their mipmap
// chain: splits the level data and uploads every level to a new GL texture, compressed where the GL
// takes PVRTC and decoded to RGBA where it does not. Texture2D takes the texture over.
#pragma once

#include "engine/support/GLES.h"
#include "engine/support/GLTexture.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Limelight::Support {

class PVRTexture {
public:
    // The 52-byte file header; all fields are little-endian unsigned 32-bit values.
    struct PVRTexHeader {
        std::uint32_t headerLength;
        std::uint32_t height;
        std::uint32_t width;
        std::uint32_t numMipmaps;
        std::uint32_t flags;
        std::uint32_t dataLength;
        std::uint32_t bpp;
        std::uint32_t bitmaskRed;
        std::uint32_t bitmaskGreen;
        std::uint32_t bitmaskBlue;
        std::uint32_t bitmaskAlpha;
        std::uint32_t pvrTag;
        std::uint32_t numSurfaces;
    };
    static constexpr std::size_t HeaderSize = 52;

    // Reads the file at `path` (relative paths against the working directory) and uploads its levels;
    // the texture is left bound. FileNotFoundException (Path(): the path) when there is no file, and the
    // other refusals of ReadBundleFile (not a regular file, unreadable, over 4 MB);
    // InvalidOperationException naming the file for a wrong tag, a file too short for its header or
    // its levels, or a GL error on a level. A file of another pixel type gives no texture (Name() 0).
    explicit PVRTexture(const std::string& path);
    // A loader with no file, for data already in memory: UnpackPVRData, then CreateGLTexture.
    PVRTexture() = default;

    // Reads the header and splits the level data; nothing changes when it raises.
    void UnpackPVRData(std::span<const std::uint8_t> bytes);
    // Uploads the stored levels into a new texture (none when no level is stored) and forgets them.
    void CreateGLTexture();

    // The levels waiting for upload, level 0 first.
    const std::vector<std::vector<std::uint8_t>>& ImageData() const { return imageData; }

    GLuint Name() const { return texture.Name(); }
    std::uint32_t Width() const { return width; }
    void SetWidth(std::uint32_t value) { width = value; }
    std::uint32_t Height() const { return height; }
    void SetHeight(std::uint32_t value) { height = value; }
    GLint InternalFormat() const { return internalFormat; }
    void SetInternalFormat(GLint value) { internalFormat = value; }

    // Hands the GL texture over to the caller; the loader holds none afterwards.
    GLTexture TakeTexture() { return std::move(texture); }

private:
    std::string Where() const;

    std::vector<std::vector<std::uint8_t>> imageData;
    GLTexture texture;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    GLint internalFormat = GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG;
    std::string path;
};

} // namespace Limelight::Support
