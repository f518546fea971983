// Conversion of drawn RGBA pixels into the packed 16-bit layout that a texture upload takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Limelight::Support {

// `count` pixels of four bytes (red, green, blue, unused) into 5-6-5 values, two bytes each, little
// endian: ((R >> 3) << 11) | ((G >> 2) << 5) | (B >> 3).
std::vector<std::uint8_t> ConvertToRGB565(const std::uint8_t* rgbx, std::size_t count);

} // namespace Limelight::Support
