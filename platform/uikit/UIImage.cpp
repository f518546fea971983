// PNG decoding through libpng's simplified reader (which contains libpng's longjmp error handling
// inside libpng, so no C++ frame is ever jumped over), premultiplication, and the by-name cache.
#include "platform/uikit/UIImage.h"

#include "platform/foundation/BundleFile.h"
#include "platform/foundation/NSBundle.h"
#include "platform/system/Errors.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

// The bundle's images are all under 200 KB; twenty times that is room enough for any picture the toy
// could show, and far from what reading a whole file into memory should cost.
constexpr BundleFileReader PngFiles{"UIImage:", 4 * 1024 * 1024};

// A corrupt header can claim any size; refuse what no screen or texture of the system could use
// before allocating for it.
constexpr png_uint_32 MaxSide = 1u << 14;
// The decoded pixels (RGBA, 4 bytes each) of the largest image taken: 2048 x 2048 is well beyond the
// 320 x 480 screen and the 1024 x 1024 textures. Checked from the header, before the pixel buffer is made,
// since a small file can claim a huge image at a low bit depth and still pass the deflate bound below.
constexpr std::uint64_t MaxDecodedBytes = std::uint64_t(2048) * 2048 * 4;

// Deflate cannot expand its input more than about 1032 times (a 258-byte match in two bits). A header
// claiming more pixels than the file's compressed data could give is refused before the pixel buffer
// is allocated; the slack covers the stream overheads of very small images.
constexpr std::uint64_t MaxDeflateRatio = 1032;
constexpr std::uint64_t DeflateSlack = 1024;

struct PngImage {
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

std::uint32_t ReadBigEndian(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 |
           std::uint32_t(bytes[3]);
}

// The fewest bytes the image's zlib stream must inflate to (its pixels at the file's own depth,
// filter bytes left out), and the bytes of compressed data the file actually holds. Called only after
// libpng has accepted the signature and the IHDR chunk, which comes first.
struct StreamSizes {
    std::uint64_t inflated = 0;
    std::uint64_t compressed = 0;
};

StreamSizes MeasureStream(const std::vector<std::uint8_t>& file) {
    constexpr std::size_t signature = 8, chunkHeader = 8, chunkCrc = 4;
    const std::uint8_t* ihdr = file.data() + signature + chunkHeader;
    const std::uint64_t width = ReadBigEndian(ihdr), height = ReadBigEndian(ihdr + 4);
    const unsigned bitDepth = ihdr[8], colourType = ihdr[9];
    const unsigned channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    StreamSizes sizes;
    sizes.inflated = width * height * bitDepth * channels / 8;
    for (std::size_t at = signature; file.size() - at >= chunkHeader;) {
        const std::uint64_t length = ReadBigEndian(file.data() + at);
        const std::uint8_t* type = file.data() + at + 4;
        const std::uint64_t left = file.size() - at - chunkHeader;
        if (std::equal(type, type + 4, "IDAT")) {
            sizes.compressed += std::min(length, left);
        }
        if (length + chunkCrc >= left || std::equal(type, type + 4, "IEND")) {
            break;
        }
        at += chunkHeader + length + chunkCrc;
    }
    return sizes;
}

[[noreturn]] void Undecodable(const std::string& path, const std::string& why) {
    throw Exception("UIImage: " + path + " is there but cannot be decoded: " + why);
}

} // namespace

CGImageRef DecodePngFile(const std::string& path) {
    std::vector<std::uint8_t> file;
    try {
        file = ReadBundleFile(path, PngFiles);
    } catch (const FileNotFoundException&) {
        return nullptr;
    }
    PngImage png;
    if (png_image_begin_read_from_memory(&png.image, file.data(), file.size()) == 0) {
        Undecodable(path, png.image.message);
    }
    const std::size_t width = png.image.width;
    const std::size_t height = png.image.height;
    if (width == 0 || height == 0 || width > MaxSide || height > MaxSide) {
        Undecodable(path, "it claims " + std::to_string(width) + " x " + std::to_string(height) +
                              " pixels, more than " + std::to_string(MaxSide) + " a side");
    }
    const StreamSizes stream = MeasureStream(file);
    if (stream.inflated > stream.compressed * MaxDeflateRatio + DeflateSlack) {
        Undecodable(path, "it claims " + std::to_string(width) + " x " + std::to_string(height) +
                              " pixels, more than its " + std::to_string(stream.compressed) +
                              " bytes of compressed data can hold");
    }
    if (std::uint64_t(width) * height * 4 > MaxDecodedBytes) {
        Undecodable(path, "it claims " + std::to_string(width) + " x " + std::to_string(height) +
                              " pixels, which decode to " +
                              std::to_string(std::uint64_t(width) * height * 4) + " bytes, more than the " +
                              std::to_string(MaxDecodedBytes) + " (2048 x 2048 pixels) an image may take");
    }
    const bool hasAlpha = (png.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.image.format = PNG_FORMAT_RGBA;
    const std::size_t size = PNG_IMAGE_SIZE(png.image);
    // libpng writes every byte of every row, so the buffer is not cleared first.
    std::unique_ptr<std::uint8_t[]> pixels;
    try {
        pixels = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    } catch (const std::bad_alloc&) {
        Undecodable(path, "there is no memory for its " + std::to_string(width) + " x " +
                              std::to_string(height) + " pixels");
    }
    if (png_image_finish_read(&png.image, nullptr, pixels.get(), 0, nullptr) == 0) {
        Undecodable(path, png.image.message);
    }
    if (hasAlpha) {
        for (std::size_t i = 0; i < size; i += 4) {
            const unsigned a = pixels[i + 3];
            for (std::size_t c = 0; c < 3; ++c) {
                pixels[i + c] = std::uint8_t((pixels[i + c] * a + 127) / 255);
            }
        }
    }
    return CGImageCreate(width, height, 8, 32, width * 4, CGColorSpaceCreateDeviceRGB(),
                         hasAlpha ? kCGImageAlphaPremultipliedLast : kCGImageAlphaNoneSkipLast,
                         std::move(pixels), size);
}

namespace {

std::mutex& CacheLock() {
    static std::mutex lock;
    return lock;
}

std::unordered_map<std::string, std::shared_ptr<UIImage>>& Cache() {
    static std::unordered_map<std::string, std::shared_ptr<UIImage>> cache;
    return cache;
}

} // namespace

std::shared_ptr<UIImage> UIImage::ImageNamed(const std::string& name) {
    try {
        return LoadNamed(name);
    } catch (const Exception&) {
        return nullptr;
    }
}

std::shared_ptr<UIImage> UIImage::LoadNamed(const std::string& name) {
    std::lock_guard guard(CacheLock());
    if (auto found = Cache().find(name); found != Cache().end()) {
        return found->second;
    }
    CGImageRef decoded = name.empty() ? nullptr : DecodePngFile(NSBundle::PathForResource(name));
    if (!decoded) {
        return nullptr;
    }
    auto image = std::make_shared<UIImage>(std::move(decoded));
    Cache().emplace(name, image);
    return image;
}

std::shared_ptr<UIImage> UIImage::ImageWithCGImage(CGImageRef image) {
    if (!image) {
        return nullptr;
    }
    return std::make_shared<UIImage>(std::move(image));
}

CGSize UIImage::Size() const {
    return CGSize{CGFloat(CGImageGetWidth(cgImage)), CGFloat(CGImageGetHeight(cgImage))};
}

} // namespace platform
