// The size bounds of a PNG file, checked from its header and a walk over its chunks before any pixel
// buffer is made: a corrupt or hostile header can claim any size, and a small file a huge image.
#include "platform/uikit/PngBounds.h"

#include "platform/system/Errors.h"

#include <algorithm>
#include <cstddef>

namespace platform {

namespace {

// A corrupt header can claim any size; refuse what no screen or texture of the system could use
// before allocating for it.
constexpr std::uint32_t MaxSide = 1u << 14;
// The decoded pixels (RGBA, 4 bytes each) of the largest image taken: 2048 x 2048 is well beyond the
// 320 x 480 screen and the 1024 x 1024 textures. Checked from the header, before the pixel buffer is made,
// since a small file can claim a huge image at a low bit depth and still pass the deflate bound below.
constexpr std::uint64_t MaxDecodedBytes = std::uint64_t(2048) * 2048 * 4;

// Deflate cannot expand its input more than about 1032 times (a 258-byte match in two bits). A header
// claiming more pixels than the file's compressed data could give is refused before the pixel buffer
// is allocated; the slack covers the stream overheads of very small images.
constexpr std::uint64_t MaxDeflateRatio = 1032;
constexpr std::uint64_t DeflateSlack = 1024;

std::uint32_t ReadBigEndian(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 |
           std::uint32_t(bytes[3]);
}

struct StreamSizes {
    // A lower bound on the bytes the image's zlib stream must inflate to: its pixels counted at the file's
    // own bit depth and channels, leaving out the filter byte of each row and the padding of rows to whole
    // bytes. Not what decoding to RGBA takes; that is bounded by MaxDecodedBytes.
    std::uint64_t minimumInflated = 0;
    // The bytes of compressed data (IDAT chunks) the file actually holds, up to its end.
    std::uint64_t compressed = 0;
};

// Reads the bit depth and colour type from the IHDR chunk itself, since libpng's simplified reader reports
// only the format it will produce; safe only once libpng has accepted the signature and IHDR, which comes
// first.
StreamSizes MeasureStream(const std::vector<std::uint8_t>& file) {
    constexpr std::size_t signature = 8, chunkHeader = 8, chunkCrc = 4;
    const std::uint8_t* ihdr = file.data() + signature + chunkHeader;
    const std::uint64_t width = ReadBigEndian(ihdr), height = ReadBigEndian(ihdr + 4);
    const unsigned bitDepth = ihdr[8], colourType = ihdr[9];
    const unsigned channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    StreamSizes sizes;
    sizes.minimumInflated = width * height * bitDepth * channels / 8;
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

} // namespace

void ThrowUndecodablePng(const std::string& path, const std::string& why) {
    throw Exception("UIImage: " + path + " is there but cannot be decoded: " + why);
}

void CheckPngBounds(const std::string& path, const std::vector<std::uint8_t>& file, std::uint32_t width,
                    std::uint32_t height) {
    const std::string claim =
        "it claims " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (width == 0 || height == 0 || width > MaxSide || height > MaxSide) {
        ThrowUndecodablePng(path, claim + ", more than " + std::to_string(MaxSide) + " a side");
    }
    const StreamSizes stream = MeasureStream(file);
    if (stream.minimumInflated > stream.compressed * MaxDeflateRatio + DeflateSlack) {
        ThrowUndecodablePng(path, claim + ", more than its " + std::to_string(stream.compressed) +
                                      " bytes of compressed data can hold");
    }
    const std::uint64_t decoded = std::uint64_t(width) * height * 4;
    if (decoded > MaxDecodedBytes) {
        ThrowUndecodablePng(path, claim + ", which decode to " + std::to_string(decoded) +
                                      " bytes, more than the " + std::to_string(MaxDecodedBytes) +
                                      " (2048 x 2048 pixels) an image may take");
    }
}

} // namespace platform
