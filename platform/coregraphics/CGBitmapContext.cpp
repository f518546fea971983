// The bitmap context's drawing: clearing, translating and compositing images into the caller's buffer,
// with user-space y growing upwards from the buffer's last row.
#include "platform/coregraphics/CGBitmapContext.h"

#include "platform/system/Errors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace platform {

namespace {

// The device pixels [begin, end) whose centres lie in [low, high), clipped to [0, limit).
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Pixel i has its centre at i + 0.5, and that centre lies in [low, high) exactly when i ≥ low −
// 0.5 and i < high − 0.5. So both ends are ceilings. For example, low 1.2 and high 3.7 give first
// ceil(0.7) = 1 and last ceil(3.2) = 4, which is pixels 1 to 3, with centres 1.5, 2.5 and 3.5.
Span CentresIn(double low, double high, std::size_t limit) {
    const double first = std::max(0.0, std::ceil(low - 0.5));
    const double last = std::min(double(limit), std::ceil(high - 0.5));
    // Written as a negation so that NaN bounds, whose comparisons are all false, also give the
    // empty span, as a rectangle wholly off the buffer does.
    if (!(first < last)) {
        return {};
    }
    return {std::size_t(first), std::size_t(last)};
}

struct DeviceRect {
    double x0, y0, x1, y1;
};

// Adds the context's translation and normalises negative sizes: origin x 10 with width −4 gives x0
// 6 and x1 10.
DeviceRect ToDevice(CGFloat tx, CGFloat ty, CGRect rect) {
    const double x = double(rect.origin.x) + tx;
    const double y = double(rect.origin.y) + ty;
    const double w = rect.size.width;
    const double h = rect.size.height;
    return {std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)};
}

// Source-over for premultiplied values, rounded to nearest: src 100, alpha 128, dst 200 gives 100
// + (25400 + 127) / 255 = 200. With src at most srcAlpha, the sum stays within 255.
std::uint8_t Over(std::uint8_t src, std::uint8_t srcAlpha, std::uint8_t dst) {
    return std::uint8_t(src + (dst * (255 - srcAlpha) + 127) / 255);
}

} // namespace

// Accepts only 8-bit RGBA or RGBX with a colour space, or 8-bit alpha alone without one. The
// context keeps the caller's pointer, so the buffer must outlive it.
CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height,
                                   std::size_t bitsPerComponent, std::size_t bytesPerRow,
                                   CGColorSpaceRef space, CGBitmapInfo bitmapInfo) {
    const std::string where = "CGBitmapContextCreate: ";
    if (data == nullptr) {
        throw ArgumentNullException("data", where + "no pixel buffer");
    }
    if (width == 0 || height == 0) {
        throw ArgumentException(where + "empty context (" + std::to_string(width) + " x " +
                                std::to_string(height) + ")");
    }
    const bool rgb = space != nullptr && (bitmapInfo == kCGImageAlphaPremultipliedLast ||
                                          bitmapInfo == kCGImageAlphaNoneSkipLast);
    const bool alphaOnly = space == nullptr && bitmapInfo == kCGImageAlphaOnly;
    if (bitsPerComponent != 8 || !(rgb || alphaOnly)) {
        throw ArgumentException(where + "unsupported layout: " + std::to_string(bitsPerComponent) +
                                " bits per component, bitmap info " + std::to_string(bitmapInfo) +
                                (space ? ", RGB" : ", no colour space"));
    }
    const std::size_t bytesPerPixel = rgb ? 4 : 1;
    // The width check keeps width × bytesPerPixel from overflowing before the row size is
    // compared.
    if (width > SIZE_MAX / 4 || bytesPerRow < width * bytesPerPixel) {
        throw ArgumentException(where + "bytes per row " + std::to_string(bytesPerRow) + " below the " +
                                    std::to_string(width * bytesPerPixel) + " a row needs",
                                "bytesPerRow");
    }
    CGContextRef context(new CGContext());
    context->data = static_cast<std::uint8_t*>(data);
    context->width = width;
    context->height = height;
    context->bytesPerRow = bytesPerRow;
    context->bytesPerPixel = bytesPerPixel;
    context->alphaInfo = CGImageAlphaInfo(bitmapInfo);
    return context;
}

// Zeroes every byte of each covered pixel, alpha included, in device space after the translation.
void CGContextClearRect(const CGContextRef& context, CGRect rect) {
    if (!context) {
        return;
    }
    const DeviceRect r = ToDevice(context->translateX, context->translateY, rect);
    const Span xs = CentresIn(r.x0, r.x1, context->width);
    const Span ys = CentresIn(r.y0, r.y1, context->height);
    for (std::size_t py = ys.begin; py < ys.end; ++py) {
        // Device row py counts up from the bottom, so with height 4, py 0 writes the buffer's last
        // row, 3.
        std::uint8_t* row = context->data + (context->height - 1 - py) * context->bytesPerRow;
        std::fill(row + xs.begin * context->bytesPerPixel, row + xs.end * context->bytesPerPixel,
                  std::uint8_t(0));
    }
}

// Translations add up and shift every later clear and draw.
void CGContextTranslateCTM(const CGContextRef& context, CGFloat tx, CGFloat ty) {
    if (!context) {
        return;
    }
    context->translateX += tx;
    context->translateY += ty;
}

void CGContextDrawImage(const CGContextRef& context, CGRect rect, const CGImageRef& image) {
    if (!context || !image) {
        return;
    }
    const DeviceRect r = ToDevice(context->translateX, context->translateY, rect);
    const Span xs = CentresIn(r.x0, r.x1, context->width);
    const Span ys = CentresIn(r.y0, r.y1, context->height);
    // A zero-size rectangle gives an empty span, so these divisions by zero are never used in the
    // loops.
    const double scaleX = double(image->Width()) / (r.x1 - r.x0);
    const double scaleY = double(image->Height()) / (r.y1 - r.y0);
    for (std::size_t py = ys.begin; py < ys.end; ++py) {
        // Image rows count from the top edge of the rectangle down.
        const auto sy = std::min(image->Height() - 1, std::size_t((r.y1 - (double(py) + 0.5)) * scaleY));
        std::uint8_t* row = context->data + (context->height - 1 - py) * context->bytesPerRow;
        for (std::size_t px = xs.begin; px < xs.end; ++px) {
            const auto sx = std::min(image->Width() - 1, std::size_t((double(px) + 0.5 - r.x0) * scaleX));
            const auto src = image->PremultipliedPixel(sx, sy);
            std::uint8_t* dst = row + px * context->bytesPerPixel;
            // An alpha-only context keeps coverage alone: only the source alpha is composited.
            if (context->alphaInfo == kCGImageAlphaOnly) {
                dst[0] = Over(src[3], src[3], dst[0]);
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                dst[c] = Over(src[c], src[3], dst[c]);
            }
            // For a skip-last layout, the fourth byte is left as it was.
            if (context->alphaInfo == kCGImageAlphaPremultipliedLast) {
                dst[3] = Over(src[3], src[3], dst[3]);
            }
        }
    }
}

} // namespace platform
