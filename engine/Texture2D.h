// The engine's GL texture: made from a platform image (drawn into a power-of-two buffer, converted and
// uploaded) or from a PVR file (uploaded by the PVR loader). It knows its GL name, the picture's size
// inside the GL texture and can draw itself as a quad. Sprites and particle systems draw and bind it.
#pragma once

#include "engine/Picture.h"
#include "engine/support/GLES.h"
#include "engine/support/GLTexture.h"
#include "platform/coregraphics/CGGeometry.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class UIImage;
}

namespace Limelight {

// The layout of an upload. 0 names no format: what a texture from a PVR file keeps.
enum class Texture2DPixelFormat : std::int32_t {
    RGBA8888 = 1,
    RGB565 = 2,
    A8 = 3,
    RGBA4444 = 4,
    RGB5A1 = 5,
};

// The four GL parameters applied to a texture; all 0 until set.
class TextureParameters {
public:
    TextureParameters() = default;

    GLint MinFilter() const { return minFilter; }
    void SetMinFilter(GLint value) { minFilter = value; }
    GLint MagFilter() const { return magFilter; }
    void SetMagFilter(GLint value) { magFilter = value; }
    GLint WrapS() const { return wrapS; }
    void SetWrapS(GLint value) { wrapS = value; }
    GLint WrapT() const { return wrapT; }
    void SetWrapT(GLint value) { wrapT = value; }

private:
    GLint minFilter = 0;
    GLint magFilter = 0;
    GLint wrapS = 0;
    GLint wrapT = 0;
};

class Texture2D {
public:
    // Uploads the image's picture. ArgumentNullException("image") for null; InvalidOperationException
    // for an image without a CGImage or one wider or higher than 1024 once rounded to a power of two.
    explicit Texture2D(const std::shared_ptr<platform::UIImage>& image);
    // Loads the PVR file at `path`; errors as PVRTexture's.
    explicit Texture2D(const std::string& path);

    // Deletes the GL texture unless Dispose did.
    virtual ~Texture2D();
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    // Creates the GL texture from `width` x `height` pixels of `pixelFormat` (rows tightly packed, first
    // row at t = 0) and records the sizes; leaves it bound. A texture held before is deleted.
    // InvalidEnumArgumentException("pixelFormat") for a value outside 1 to 5.
    void InitWithData(const void* data, Texture2DPixelFormat pixelFormat, std::int32_t width,
                      std::int32_t height, platform::CGSize contentSize);

    // Binds the texture and applies min filter, mag filter, wrap S and wrap T, in that order.
    void SetTexParameters(const TextureParameters& parameters);
    // Nearest filtering and clamping to the edge: what every texture gets at creation.
    void SetAliasTexParameters();

    // Draws the picture upright with its lower-left corner at `point`, z 0, from client-side arrays. The
    // caller enables GL_TEXTURE_2D and the vertex and texture-coordinate arrays and sets colour and
    // blending.
    void DrawAtPoint(platform::CGPoint point) const;

    // Deletes the GL texture; afterwards Name() is 0 and a second call deletes nothing.
    virtual void Dispose();

    GLuint Name() const { return texture.Name(); }
    platform::CGSize ContentSize() const { return contentSize; }
    void SetContentSize(platform::CGSize value) { contentSize = value; }
    Texture2DPixelFormat PixelFormat() const { return pixelFormat; }
    void SetPixelFormat(Texture2DPixelFormat value) { pixelFormat = value; }
    std::int32_t PixelsWide() const { return pixelsWide; }
    void SetPixelsWide(std::int32_t value) { pixelsWide = value; }
    std::int32_t PixelsHigh() const { return pixelsHigh; }
    void SetPixelsHigh(std::int32_t value) { pixelsHigh = value; }
    float MaxS() const { return maxS; }
    void SetMaxS(float value) { maxS = value; }
    float MaxT() const { return maxT; }
    void SetMaxT(float value) { maxT = value; }
    bool HasPremultipliedAlpha() const { return hasPremultipliedAlpha; }
    void SetHasPremultipliedAlpha(bool value) { hasPremultipliedAlpha = value; }

    // The largest side, after rounding up to a power of two, that an image may have.
    static constexpr std::int32_t MaxImageSide = 1024;

private:
    // The GL texture's pixels and parameters are drawn too: whatever writes them marks the picture.
    Support::GLTexture texture;
    platform::CGSize contentSize;
    Texture2DPixelFormat pixelFormat{0};
    // The drawn rectangle.
    Drawn<std::int32_t> pixelsWide{0};
    Drawn<std::int32_t> pixelsHigh{0};
    Drawn<float> maxS{0};
    Drawn<float> maxT{0};
    bool hasPremultipliedAlpha = false;
};

} // namespace Limelight
