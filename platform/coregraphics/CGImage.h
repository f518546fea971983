// An immutable bitmap image as Core Graphics describes it: size, component and pixel depths, row
// length, alpha info, colour space (none for a mask) and the pixels. Images are read by drawing them
// into a bitmap context (CGBitmapContext.h).
#pragma once

#include "platform/coregraphics/CGColorSpace.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace platform {

// Where alpha lies in a pixel, and whether the colours are premultiplied by it. The values are the
// platform's.
enum CGImageAlphaInfo : std::uint32_t {
    kCGImageAlphaNone = 0,
    kCGImageAlphaPremultipliedLast = 1,
    kCGImageAlphaPremultipliedFirst = 2,
    kCGImageAlphaLast = 3,
    kCGImageAlphaFirst = 4,
    kCGImageAlphaNoneSkipLast = 5,
    kCGImageAlphaNoneSkipFirst = 6,
    kCGImageAlphaOnly = 7,
};

// Alpha info in its low bits; this stand-in knows no other flags (the default byte order only).
using CGBitmapInfo = std::uint32_t;

class CGImage {
public:
    CGImage(const CGImage&) = delete;
    CGImage& operator=(const CGImage&) = delete;

    std::size_t Width() const { return width; }
    std::size_t Height() const { return height; }
    std::size_t BitsPerComponent() const { return bitsPerComponent; }
    std::size_t BitsPerPixel() const { return bitsPerPixel; }
    std::size_t BytesPerRow() const { return bytesPerRow; }
    CGImageAlphaInfo AlphaInfo() const { return alphaInfo; }
    const CGColorSpaceRef& ColorSpace() const { return colorSpace; }
    std::span<const std::uint8_t> Data() const { return {data.get(), dataSize}; }

    // The pixel at column x of row y (row 0 is the top) as red, green, blue, alpha, 8 bits each, colours
    // premultiplied by alpha: what drawing composites. A mask gives black with its alpha.
    std::array<std::uint8_t, 4> PremultipliedPixel(std::size_t x, std::size_t y) const;

private:
    CGImage() = default;
    friend std::shared_ptr<CGImage> CGImageCreate(std::size_t, std::size_t, std::size_t, std::size_t,
                                                  std::size_t, CGColorSpaceRef, CGBitmapInfo,
                                                  std::unique_ptr<std::uint8_t[]>, std::size_t);

    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t bitsPerComponent = 0;
    std::size_t bitsPerPixel = 0;
    std::size_t bytesPerRow = 0;
    CGImageAlphaInfo alphaInfo = kCGImageAlphaNone;
    CGColorSpaceRef colorSpace;
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t dataSize = 0;
};

using CGImageRef = std::shared_ptr<CGImage>;

// Makes an image over `data` (rows top first, `bytesPerRow` apart). The layouts understood:
// - RGB colour space, 8 bits per component, 32 bits per pixel, any alpha info but kCGImageAlphaOnly;
// - RGB colour space, 8 bits per component, 24 bits per pixel, kCGImageAlphaNone;
// - RGB colour space, 5 bits per component, 16 bits per pixel, kCGImageAlphaNoneSkipFirst (big-endian
//   16-bit pixels, the top bit unused);
// - no colour space, 8 bits per component and per pixel, kCGImageAlphaOnly (a mask).
// Raises ArgumentException for any other layout, an empty size, or data too short for the rows.
// The image takes `data` over (`size` bytes), so a decoder can fill a buffer it made without clearing it.
CGImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                         std::size_t bitsPerPixel, std::size_t bytesPerRow, CGColorSpaceRef space,
                         CGBitmapInfo bitmapInfo, std::unique_ptr<std::uint8_t[]> data, std::size_t size);
// The same over a copy of `data`.
CGImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                         std::size_t bitsPerPixel, std::size_t bytesPerRow, CGColorSpaceRef space,
                         CGBitmapInfo bitmapInfo, const std::vector<std::uint8_t>& data);

// The platform's accessors; a null image reads as 0, none.
std::size_t CGImageGetWidth(const CGImageRef& image);
std::size_t CGImageGetHeight(const CGImageRef& image);
std::size_t CGImageGetBitsPerComponent(const CGImageRef& image);
std::size_t CGImageGetBitsPerPixel(const CGImageRef& image);
std::size_t CGImageGetBytesPerRow(const CGImageRef& image);
CGImageAlphaInfo CGImageGetAlphaInfo(const CGImageRef& image);
CGColorSpaceRef CGImageGetColorSpace(const CGImageRef& image);

} // namespace platform
