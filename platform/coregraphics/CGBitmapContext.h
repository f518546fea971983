// Bitmap contexts: Core Graphics drawing into a pixel buffer that the caller owns. The origin of a
// context is its bottom-left corner, while the buffer's first row is the top one; the texture loader
// relies on exactly that when it shifts an image to the buffer's first rows.
#pragma once

#include "platform/coregraphics/CGColorSpace.h"
#include "platform/coregraphics/CGGeometry.h"
#include "platform/coregraphics/CGImage.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

class CGContext {
public:
    CGContext(const CGContext&) = delete;
    CGContext& operator=(const CGContext&) = delete;

    std::size_t Width() const { return width; }
    std::size_t Height() const { return height; }
    std::size_t BytesPerRow() const { return bytesPerRow; }
    CGImageAlphaInfo AlphaInfo() const { return alphaInfo; }

private:
    CGContext() = default;
    friend std::shared_ptr<CGContext> CGBitmapContextCreate(void*, std::size_t, std::size_t, std::size_t,
                                                            std::size_t, CGColorSpaceRef, CGBitmapInfo);
    friend void CGContextClearRect(const std::shared_ptr<CGContext>&, CGRect);
    friend void CGContextTranslateCTM(const std::shared_ptr<CGContext>&, CGFloat, CGFloat);
    friend void CGContextDrawImage(const std::shared_ptr<CGContext>&, CGRect, const CGImageRef&);

    std::uint8_t* data = nullptr;
    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t bytesPerRow = 0;
    std::size_t bytesPerPixel = 0;
    CGImageAlphaInfo alphaInfo = kCGImageAlphaNone;
    // The current transformation; the system only ever translates it.
    CGFloat translateX = 0;
    CGFloat translateY = 0;
};

// Dropping the last reference releases the context; the buffer stays the caller's.
using CGContextRef = std::shared_ptr<CGContext>;

// A context over `data`, which must hold `height` rows of `bytesPerRow` bytes and outlive the context.
// The layouts understood, all 8 bits per component:
// - device RGB, kCGImageAlphaPremultipliedLast: red, green, blue, alpha bytes, colours premultiplied;
// - device RGB, kCGImageAlphaNoneSkipLast: red, green, blue and an unused byte;
// - no colour space, kCGImageAlphaOnly: one alpha byte per pixel.
// Raises ArgumentNullException for null data and ArgumentException for any other layout, an empty
// size or rows shorter than the pixels need.
CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height,
                                   std::size_t bitsPerComponent, std::size_t bytesPerRow,
                                   CGColorSpaceRef space, CGBitmapInfo bitmapInfo);

// Sets the pixels inside `rect` (user space) to transparent black; their unused bytes too.
void CGContextClearRect(const CGContextRef& context, CGRect rect);

// Moves the user space's origin by (tx, ty).
void CGContextTranslateCTM(const CGContextRef& context, CGFloat tx, CGFloat ty);

// Draws the image scaled into `rect` (user space), its top row at the rectangle's top edge, composited
// over what is there (source over). A pixel belongs to a rectangle when its centre lies inside.
void CGContextDrawImage(const CGContextRef& context, CGRect rect, const CGImageRef& image);

} // namespace platform
