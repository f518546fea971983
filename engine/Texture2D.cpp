// Texture creation from images (Core Graphics draws the picture into the first rows of a power-of-two
// buffer, top row first) and from PVR files, the alias parameters, and the textured quad.
#include "engine/Texture2D.h"

#include "engine/support/PVRTexture.h"
#include "engine/support/PixelConversion.h"
#include "platform/coregraphics/CGBitmapContext.h"
#include "platform/system/Errors.h"
#include "platform/uikit/UIImage.h"

#include <vector>

namespace Limelight {

namespace {

// The format and type handed to glTexImage2D; the format doubles as the internal format there.
struct GLFormat {
    GLenum format;
    GLenum type;
};

// Doubles from 1 until it reaches the value: 0 and 1 give 1, 300 gives 512, 512 stays 512.
std::size_t PowerOfTwoAtLeast(std::size_t value) {
    std::size_t result = 1;
    while (result < value) {
        result *= 2;
    }
    return result;
}

// Only these four infos carry an alpha channel; any other info, such as the none and skip ones,
// counts as opaque.
bool HasAlpha(platform::CGImageAlphaInfo info) {
    return info == platform::kCGImageAlphaPremultipliedLast ||
           info == platform::kCGImageAlphaPremultipliedFirst || info == platform::kCGImageAlphaLast ||
           info == platform::kCGImageAlphaFirst;
}

} // namespace

Texture2D::Texture2D(const std::shared_ptr<platform::UIImage>& image) {
    using namespace platform;
    if (!image) {
        throw ArgumentNullException("image", "Texture2D: the image is null");
    }
    const CGImageRef& cgImage = image->CGImage();
    if (!cgImage) {
        throw InvalidOperationException("Texture2D: the image has no CGImage to upload");
    }
    const CGImageAlphaInfo info = CGImageGetAlphaInfo(cgImage);
    const bool hasAlpha = HasAlpha(info);
    const std::size_t bitsPerComponent = CGImageGetBitsPerComponent(cgImage);

    // No colour space means an alpha-only image, kept at one byte per pixel; an opaque image with
    // fewer than 8 bits per component goes to RGB565, and everything else to RGBA8888.
    Texture2DPixelFormat format = Texture2DPixelFormat::RGBA8888;
    if (!CGImageGetColorSpace(cgImage)) {
        format = Texture2DPixelFormat::A8;
    } else if (!hasAlpha && bitsPerComponent < 8) {
        format = Texture2DPixelFormat::RGB565;
    }

    const std::size_t imageWidth = CGImageGetWidth(cgImage);
    const std::size_t imageHeight = CGImageGetHeight(cgImage);
    const std::size_t width = PowerOfTwoAtLeast(imageWidth);
    const std::size_t height = PowerOfTwoAtLeast(imageHeight);
    // The limit applies to the rounded sides: 600 x 400 rounds to 1024 x 512 and passes, while a
    // side of 1025 rounds to 2048 and throws.
    if (width > std::size_t(MaxImageSide) || height > std::size_t(MaxImageSide)) {
        throw InvalidOperationException("Texture2D: the image is " + std::to_string(imageWidth) + " x " +
                                        std::to_string(imageHeight) +
                                        ", beyond the 1024 x 1024 a texture may have");
    }

    const bool alphaOnly = format == Texture2DPixelFormat::A8;
    const std::size_t bytesPerPixel = alphaOnly ? 1 : 4;
    // Zero-filled, so the area outside the picture stays transparent; RGB565 is still drawn at 4
    // bytes per pixel and converted afterwards.
    std::vector<std::uint8_t> pixels(width * height * bytesPerPixel, 0);
    {
        CGColorSpaceRef space = alphaOnly ? nullptr : CGColorSpaceCreateDeviceRGB();
        const CGBitmapInfo bitmapInfo = alphaOnly ? kCGImageAlphaOnly
                                        : format == Texture2DPixelFormat::RGB565
                                            ? kCGImageAlphaNoneSkipLast
                                            : kCGImageAlphaPremultipliedLast;
        CGContextRef context = CGBitmapContextCreate(pixels.data(), width, height, 8, width * bytesPerPixel,
                                                     std::move(space), bitmapInfo);
        CGContextClearRect(context, CGRectMake(0, 0, CGFloat(width), CGFloat(height)));
        // The context's origin is its bottom-left corner: shifting by the unused height puts the picture
        // in the buffer's first rows, which the quad maps from t = 0 at its top edge.
        CGContextTranslateCTM(context, 0, CGFloat(height - imageHeight));
        // Drawn at its own size, not stretched to the buffer, so the picture fills only imageWidth
        // x imageHeight of it.
        CGContextDrawImage(context, CGRectMake(0, 0, CGFloat(imageWidth), CGFloat(imageHeight)), cgImage);
    }
    if (format == Texture2DPixelFormat::RGB565) {
        // Packs the width * height 4-byte pixels into 2-byte ones; the vector is replaced by the
        // converted buffer.
        pixels = Support::ConvertToRGB565(pixels.data(), width * height);
    }

    // The buffer's rounded sides go to GL, while the image's own size becomes the content size.
    InitWithData(pixels.data(), format, std::int32_t(width), std::int32_t(height),
                 CGSizeMake(CGFloat(imageWidth), CGFloat(imageHeight)));
    // Set after InitWithData, which clears the flag.
    hasPremultipliedAlpha = info == kCGImageAlphaPremultipliedLast || info == kCGImageAlphaPremultipliedFirst;
}

Texture2D::Texture2D(const std::string& path) {
    Support::PVRTexture pvr(path);
    // A PVR texture is uploaded whole, so the picture fills it: maxS and maxT are 1, the content
    // size equals the pixel size and the pixel format stays 0. The texture must be taken before
    // SetAliasTexParameters, which binds it by name.
    texture = pvr.TakeTexture();
    maxS = 1.0f;
    maxT = 1.0f;
    pixelsWide = std::int32_t(pvr.Width());
    pixelsHigh = std::int32_t(pvr.Height());
    contentSize = platform::CGSizeMake(platform::CGFloat(pvr.Width()), platform::CGFloat(pvr.Height()));
    SetAliasTexParameters();
}

Texture2D::~Texture2D() {
    // Texture2D's own Dispose runs here; a derived class's part is already destroyed.
    Texture2D::Dispose();
}

void Texture2D::InitWithData(const void* data, Texture2DPixelFormat pixelFormat, std::int32_t width,
                             std::int32_t height, platform::CGSize contentSize) {
    // Assigning the new name releases any texture held before.
    texture = Support::GLTexture::Generate();
    glBindTexture(GL_TEXTURE_2D, texture.Name());
    // Bound first so the alias parameters and the upload below both apply to the new texture.
    SetAliasTexParameters();

    GLFormat gl{};
    switch (pixelFormat) {
    case Texture2DPixelFormat::RGBA8888:
        gl = {GL_RGBA, GL_UNSIGNED_BYTE};
        break;
    case Texture2DPixelFormat::RGB565:
        gl = {GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
        break;
    case Texture2DPixelFormat::A8:
        gl = {GL_ALPHA, GL_UNSIGNED_BYTE};
        break;
    case Texture2DPixelFormat::RGBA4444:
        gl = {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4};
        break;
    case Texture2DPixelFormat::RGB5A1:
        gl = {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1};
        break;
    default:
        throw platform::InvalidEnumArgumentException("pixelFormat", std::int64_t(pixelFormat),
                                                     "Limelight::Texture2DPixelFormat");
    }
    // Rows are tightly packed; GL's default 4-byte row alignment would read narrow rows (1- and 2-byte
    // pixels, widths 1 and 2) past the end of the buffer.
    GLint alignment = 4;
    // The caller's unpack alignment is read and restored after the upload so other uploads keep
    // their own setting.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(gl.format), width, height, 0, gl.format, gl.type, data);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    Picture::MarkChanged();

    this->contentSize = contentSize;
    pixelsWide = width;
    pixelsHigh = height;
    this->pixelFormat = pixelFormat;
    // The share of the buffer the picture covers: 600 x 400 in 1024 x 512 gives maxS 0.5859 and
    // maxT 0.78125.
    maxS = contentSize.width / float(width);
    maxT = contentSize.height / float(height);
    hasPremultipliedAlpha = false;
}

void Texture2D::SetTexParameters(const TextureParameters& parameters) {
    glBindTexture(GL_TEXTURE_2D, texture.Name());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, parameters.MinFilter());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, parameters.MagFilter());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, parameters.WrapS());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, parameters.WrapT());
    Picture::MarkChanged();
}

void Texture2D::SetAliasTexParameters() {
    TextureParameters parameters;
    parameters.SetMinFilter(GL_NEAREST);
    parameters.SetMagFilter(GL_NEAREST);
    parameters.SetWrapS(GL_CLAMP_TO_EDGE);
    parameters.SetWrapT(GL_CLAMP_TO_EDGE);
    SetTexParameters(parameters);
}

void Texture2D::DrawAtPoint(platform::CGPoint point) const {
    const GLfloat maxS = this->maxS;
    const GLfloat maxT = this->maxT;
    // Back to the content size: 1024 x 0.5859 gives 600.
    const GLfloat width = GLfloat(pixelsWide.Get()) * maxS;
    const GLfloat height = GLfloat(pixelsHigh.Get()) * maxT;
    // Paired with the vertices bottom-left, bottom-right, top-left, top-right: the bottom edge
    // takes t = maxT and the top edge t = 0, where the picture's first row is.
    const GLfloat coordinates[] = {0, maxT, maxS, maxT, 0, 0, maxS, 0};
    const GLfloat vertices[] = {point.x, point.y,          0, point.x + width, point.y,          0,
                                point.x, point.y + height, 0, point.x + width, point.y + height, 0};
    glBindTexture(GL_TEXTURE_2D, texture.Name());
    glVertexPointer(3, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void Texture2D::Dispose() {
    // Marks the picture only when a texture existed, so a repeated Dispose changes nothing.
    if (texture.Name() != 0) {
        Picture::MarkChanged();
    }
    texture.Reset();
}

} // namespace Limelight
