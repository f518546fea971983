// The size bounds a PNG file must meet before its pixels are allocated: the width and height its header
// claims against the largest side and decoded size taken, and against what its compressed data could
// inflate to. DecodePngFile checks them once libpng has read the header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Returns when the image may be decoded; otherwise raises platform::Exception "UIImage: <path> is there but
// cannot be decoded: it claims <width> x <height> pixels, ..." saying which bound it passes: more than 16384
// pixels a side (or none), more than its compressed data can hold, or more than 2048 x 2048 pixels decoded.
// `file` must start with a signature and IHDR chunk that libpng accepted; `width` and `height` are the size
// libpng read from that header.
void CheckPngBounds(const std::string& path, const std::vector<std::uint8_t>& file, std::uint32_t width,
                    std::uint32_t height);

// Raises the error of a file that is there but does not decode, with `why` as the reason.
[[noreturn]] void ThrowUndecodablePng(const std::string& path, const std::string& why);

} // namespace platform
