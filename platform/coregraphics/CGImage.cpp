// Image creation with its layout checks, and the read of one pixel in the form drawing composites.
#include "platform/coregraphics/CGImage.h"

#include "platform/system/Errors.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace platform {

namespace {

// Rounds to nearest rather than truncating: c = 200, a = 128 gives (25600 + 127) / 255 = 100,
// where 200 × 128 / 255 is 100.4. With a = 255 the colour comes back unchanged, and with a = 0 it
// becomes 0.
std::uint8_t Premultiply(std::uint8_t c, std::uint8_t a) {
    return std::uint8_t((c * a + 127) / 255);
}

// 5-bit to 8-bit by repeating the top bits, so 31 becomes 255 and 0 stays 0.
std::uint8_t Expand5(unsigned v) {
    // A mid value such as 16 becomes (16 << 3) | (16 >> 2) = 128 | 4 = 132.
    return std::uint8_t((v << 3) | (v >> 2));
}

// Matches the layouts listed in the header. At 32 bits per pixel it accepts every alpha info from
// 1 to 6, since the caller has already refused values above 7.
bool LayoutSupported(std::size_t bpc, std::size_t bpp, bool hasSpace, CGImageAlphaInfo alpha) {
    if (!hasSpace) {
        return bpc == 8 && bpp == 8 && alpha == kCGImageAlphaOnly;
    }
    if (bpc == 8 && bpp == 32) {
        return alpha != kCGImageAlphaNone && alpha != kCGImageAlphaOnly;
    }
    if (bpc == 8 && bpp == 24) {
        return alpha == kCGImageAlphaNone;
    }
    return bpc == 5 && bpp == 16 && alpha == kCGImageAlphaNoneSkipFirst;
}

} // namespace

CGImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                         std::size_t bitsPerPixel, std::size_t bytesPerRow, CGColorSpaceRef space,
                         CGBitmapInfo bitmapInfo, std::unique_ptr<std::uint8_t[]> data, std::size_t size) {
    const std::string where = "CGImageCreate: ";
    // Checked first: the size check below divides by height, and the last-row arithmetic uses
    // height - 1.
    if (width == 0 || height == 0) {
        throw ArgumentException(where + "empty image (" + std::to_string(width) + " x " +
                                std::to_string(height) + ")");
    }
    // Refused before the cast, so the enum only ever holds a named value. A bitmap info with any
    // higher flag bit set is refused here too.
    if (bitmapInfo > kCGImageAlphaOnly) {
        throw ArgumentException(where + "unsupported bitmap info " + std::to_string(bitmapInfo),
                                "bitmapInfo");
    }
    const auto alpha = CGImageAlphaInfo(bitmapInfo);
    if (!LayoutSupported(bitsPerComponent, bitsPerPixel, space != nullptr, alpha)) {
        throw ArgumentException(where + "unsupported layout: " + std::to_string(bitsPerComponent) +
                                " bits per component, " + std::to_string(bitsPerPixel) +
                                " bits per pixel, alpha info " + std::to_string(bitmapInfo) +
                                (space ? ", RGB" : ", no colour space"));
    }
    // The first bound keeps width × bitsPerPixel (at most 32) from overflowing. The second keeps
    // bytesPerRow × (height - 1) + rowBytes no larger than bytesPerRow × height, since rowBytes
    // never exceeds bytesPerRow.
    if (width > SIZE_MAX / 32 || bytesPerRow > SIZE_MAX / height) {
        throw ArgumentException(where + "image too large to address");
    }
    // The accepted depths are whole bytes: width 3 at 24 bits per pixel needs 9 bytes, and at 16
    // bits it needs 6.
    const std::size_t rowBytes = width * bitsPerPixel / 8;
    if (bytesPerRow < rowBytes) {
        throw ArgumentException(where + "bytes per row " + std::to_string(bytesPerRow) + " below the " +
                                    std::to_string(rowBytes) + " a row needs",
                                "bytesPerRow");
    }
    // The last row need not be padded to the full stride: width 3, 32 bits per pixel, bytesPerRow
    // 16 and height 2 need 16 + 12 = 28 bytes.
    const std::size_t needed = bytesPerRow * (height - 1) + rowBytes;
    if (size < needed) {
        throw ArgumentException(where + "data holds " + std::to_string(size) + " bytes, the image needs " +
                                    std::to_string(needed),
                                "data");
    }
    // The image is made only once every check has passed, so a refused call keeps nothing.
    CGImageRef image(new CGImage());
    image->width = width;
    image->height = height;
    image->bitsPerComponent = bitsPerComponent;
    image->bitsPerPixel = bitsPerPixel;
    image->bytesPerRow = bytesPerRow;
    image->alphaInfo = alpha;
    image->colorSpace = std::move(space);
    image->data = std::move(data);
    image->dataSize = size;
    return image;
}

CGImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                         std::size_t bitsPerPixel, std::size_t bytesPerRow, CGColorSpaceRef space,
                         CGBitmapInfo bitmapInfo, const std::vector<std::uint8_t>& data) {
    // The buffer is left uninitialised because the copy fills every byte. The size checks are left
    // to the overload it calls.
    auto copy = std::make_unique_for_overwrite<std::uint8_t[]>(data.size());
    std::copy(data.begin(), data.end(), copy.get());
    return CGImageCreate(width, height, bitsPerComponent, bitsPerPixel, bytesPerRow, std::move(space),
                         bitmapInfo, std::move(copy), data.size());
}

// The caller keeps x below the width and y below the height. For x = 2, y = 1, a stride of 16 and
// 32 bits per pixel, the pixel starts at byte 16 + 8 = 24.
std::array<std::uint8_t, 4> CGImage::PremultipliedPixel(std::size_t x, std::size_t y) const {
    const std::uint8_t* p = data.get() + y * bytesPerRow + x * (bitsPerPixel / 8);
    if (!colorSpace) {
        // A mask holds one alpha byte. Black is already premultiplied, so its colour stays 0.
        return {0, 0, 0, p[0]};
    }
    if (bitsPerPixel == 16) {
        // The pixel is read big-endian with bit 15 unused: red is bits 14 to 10, green 9 to 5,
        // blue 4 to 0. 0x7FFF gives 255, 255, 255.
        const unsigned v = (unsigned(p[0]) << 8) | p[1];
        return {Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31), 255};
    }
    if (bitsPerPixel == 24) {
        // At 24 bits only kCGImageAlphaNone is accepted, so the pixel is opaque.
        return {p[0], p[1], p[2], 255};
    }
    // The rest are 32-bit pixels, where kCGImageAlphaNone and kCGImageAlphaOnly were refused at
    // creation.
    switch (alphaInfo) {
    case kCGImageAlphaPremultipliedLast:
        return {p[0], p[1], p[2], p[3]};
    case kCGImageAlphaPremultipliedFirst:
        return {p[1], p[2], p[3], p[0]};
    case kCGImageAlphaLast:
        return {Premultiply(p[0], p[3]), Premultiply(p[1], p[3]), Premultiply(p[2], p[3]), p[3]};
    case kCGImageAlphaFirst:
        return {Premultiply(p[1], p[0]), Premultiply(p[2], p[0]), Premultiply(p[3], p[0]), p[0]};
    case kCGImageAlphaNoneSkipFirst:
        return {p[1], p[2], p[3], 255};
    // Reached only for kCGImageAlphaNoneSkipLast, the one 32-bit alpha info left.
    default: // kCGImageAlphaNoneSkipLast
        return {p[0], p[1], p[2], 255};
    }
}

// Each accessor below gives 0, kCGImageAlphaNone or null for a null image instead of dereferencing
// it.
std::size_t CGImageGetWidth(const CGImageRef& image) {
    return image ? image->Width() : 0;
}
std::size_t CGImageGetHeight(const CGImageRef& image) {
    return image ? image->Height() : 0;
}
std::size_t CGImageGetBitsPerComponent(const CGImageRef& image) {
    return image ? image->BitsPerComponent() : 0;
}
std::size_t CGImageGetBitsPerPixel(const CGImageRef& image) {
    return image ? image->BitsPerPixel() : 0;
}
std::size_t CGImageGetBytesPerRow(const CGImageRef& image) {
    return image ? image->BytesPerRow() : 0;
}
CGImageAlphaInfo CGImageGetAlphaInfo(const CGImageRef& image) {
    return image ? image->AlphaInfo() : kCGImageAlphaNone;
}
CGColorSpaceRef CGImageGetColorSpace(const CGImageRef& image) {
    return image ? image->ColorSpace() : nullptr;
}

} // namespace platform
