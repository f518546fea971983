// The image fixture builders.
#include "tests/support/ImageFixtures.h"

#include <png.h>

#include <stdexcept>

namespace testsupport {

std::vector<std::uint8_t> EncodePng(std::uint32_t width, std::uint32_t height,
                                    const std::vector<std::array<std::uint8_t, 4>>& pixels, bool alpha) {
    std::vector<std::uint8_t> raw;
    for (const auto& p : pixels) {
        // Without alpha only the first three bytes of each pixel are kept, so `raw` is packed RGB.
        raw.insert(raw.end(), p.begin(), p.begin() + (alpha ? 4 : 3));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // The first call, with no buffer, only asks libpng for the size it needs; a row stride of 0
    // lets libpng derive packed rows from the width and format.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, raw.data(), 0, nullptr)) {
        throw std::runtime_error(std::string("EncodePng: ") + image.message);
    }
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, raw.data(), 0, nullptr)) {
        throw std::runtime_error(std::string("EncodePng: ") + image.message);
    }
    // The second call stores the size actually written, which the buffer is cut down to.
    bytes.resize(size);
    return bytes;
}

platform::CGImageRef SolidImage(std::size_t width, std::size_t height, platform::CGImageAlphaInfo info,
                                std::array<std::uint8_t, 4> bytes) {
    // Every one of the width * height pixels gets the same four bytes.
    return PixelImage(width, height, info, std::vector<std::array<std::uint8_t, 4>>(width * height, bytes));
}

platform::CGImageRef PixelImage(std::size_t width, std::size_t height, platform::CGImageAlphaInfo info,
                                const std::vector<std::array<std::uint8_t, 4>>& pixels) {
    std::vector<std::uint8_t> data;
    data.reserve(pixels.size() * 4);
    for (const auto& p : pixels) {
        data.insert(data.end(), p.begin(), p.end());
    }
    // 8 bits per component and 32 per pixel, with rows of exactly width * 4 bytes and no padding.
    return platform::CGImageCreate(width, height, 8, 32, width * 4, platform::CGColorSpaceCreateDeviceRGB(),
                                   info, std::move(data));
}

platform::CGImageRef Image555(std::size_t width, std::size_t height, std::uint16_t value) {
    std::vector<std::uint8_t> data;
    for (std::size_t i = 0; i < width * height; ++i) {
        // Each pixel is stored high byte first: 0x7C00 becomes the bytes 0x7C, 0x00.
        data.push_back(std::uint8_t(value >> 8));
        data.push_back(std::uint8_t(value & 0xFF));
    }
    return platform::CGImageCreate(width, height, 5, 16, width * 2, platform::CGColorSpaceCreateDeviceRGB(),
                                   platform::kCGImageAlphaNoneSkipFirst, std::move(data));
}

platform::CGImageRef MaskImage(std::size_t width, std::size_t height,
                               const std::vector<std::uint8_t>& alpha) {
    // One byte per pixel, so a row is `width` bytes; the alpha bytes are used as given, unchecked
    // against width * height.
    return platform::CGImageCreate(width, height, 8, 8, width, nullptr, platform::kCGImageAlphaOnly, alpha);
}

} // namespace testsupport
