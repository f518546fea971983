// Decoding of PVRTC-compressed texture data (2 and 4 bits per pixel) into RGBA8 pixels, for GLs that
// cannot take the compressed formats themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Limelight::Support {

// Decodes one level of `width` x `height` pixels. `data` holds the level's blocks as a PVR file stores
// them; `size` is how many bytes are there. Returns width * height * 4 bytes, top row first, straight
// (not premultiplied) alpha. Raises platform::ArgumentException when `size` is smaller than the level
// needs or a dimension is 0.
std::vector<std::uint8_t> DecodePVRTC(const std::uint8_t* data, std::size_t size, int width, int height,
                                      bool twoBitsPerPixel);

// Bytes that one level of that size occupies (each dimension padded to the block grid, at least 2 x 2
// blocks).
std::size_t PVRTCLevelSize(int width, int height, bool twoBitsPerPixel);

} // namespace Limelight::Support
