// Software decoder for PVRTC (2 and 4 bits per pixel) texture levels, used by the PVR texture upload
// when the GL lacks the compressed formats. Each 64-bit block carries two low-resolution colours that
// are bilinearly upscaled across neighbouring blocks, plus per-texel weights that blend the two.
#include "engine/support/PVRTCDecoder.h"

#include "platform/system/Errors.h"

#include <algorithm>
#include <string>

namespace Limelight::Support {

namespace {

constexpr int BlockHeight = 4;

int BlockWidth(bool twoBitsPerPixel) {
    return twoBitsPerPixel ? 8 : 4;
}

// Block grid of a level: each dimension rounded up to whole blocks, at least two blocks.
int GridSize(int pixels, int blockPixels) {
    return std::max((pixels - 1) / blockPixels + 1, 2);
}

// Keeps texel coordinates of the padded grid (and their wrapped offsets) well inside int.
constexpr int MaxDimension = 1 << 24;

bool IsPowerOfTwo(int value) {
    return value > 0 && (value & (value - 1)) == 0;
}

void CheckDimensions(const char* where, int width, int height) {
    if (width <= 0 || height <= 0) {
        throw platform::ArgumentException(std::string(where) + ": a level of " + std::to_string(width) +
                                              " x " + std::to_string(height) + " pixels has no texels",
                                          width <= 0 ? "width" : "height");
    }
}

// A colour at the format's working precision: 5 bits for red, green and blue, 4 bits for alpha.
struct Colour {
    int r, g, b, a;
};

int Widen4To5(std::uint32_t value) {
    return static_cast<int>((value << 1) | (value >> 3));
}
int Widen3To5(std::uint32_t value) {
    return static_cast<int>((value << 2) | (value >> 1));
}

// Colour A: the low half of the colour word above the mode bit; opaque 5:5:4 or translucent 3:4:4:3.
Colour DecodeColourA(std::uint32_t word) {
    if (word & 0x8000u) {
        return {static_cast<int>((word >> 10) & 31), static_cast<int>((word >> 5) & 31),
                Widen4To5((word >> 1) & 15), 15};
    }
    return {Widen4To5((word >> 8) & 15), Widen4To5((word >> 4) & 15), Widen3To5((word >> 1) & 7),
            static_cast<int>(((word >> 12) & 7) << 1)};
}

// Colour B: the high half of the colour word; opaque 5:5:5 or translucent 3:4:4:4.
Colour DecodeColourB(std::uint32_t word) {
    if (word & 0x80000000u) {
        return {static_cast<int>((word >> 26) & 31), static_cast<int>((word >> 21) & 31),
                static_cast<int>((word >> 16) & 31), 15};
    }
    return {Widen4To5((word >> 24) & 15), Widen4To5((word >> 20) & 15), Widen4To5((word >> 16) & 15),
            static_cast<int>(((word >> 28) & 7) << 1)};
}

// Index of block (x, y) in the stored order: the bits of x and y interleaved (y in the lower bit of each
// pair) as far as the smaller dimension reaches, the rest of the longer dimension's coordinate above.
std::size_t MortonIndex(int x, int y, int gridWidth, int gridHeight) {
    std::size_t index = 0;
    int shift = 0;
    for (int bit = 1; bit < std::min(gridWidth, gridHeight); bit <<= 1, shift += 2) {
        if (y & bit) {
            index |= std::size_t{1} << shift;
        }
        if (x & bit) {
            index |= std::size_t{2} << shift;
        }
    }
    const int rest = gridWidth > gridHeight ? x : y;
    return index | (static_cast<std::size_t>(rest >> (shift / 2)) << shift);
}

// How a texel gets its modulation weight: stored directly, or (2 bpp interpolated blocks) averaged
// from the stored neighbours on all four sides, left and right only, or above and below only.
enum class Fill : std::uint8_t { Stored, AllNeighbours, Horizontal, Vertical };

constexpr int Weights[4] = {0, 3, 5, 8};
constexpr std::uint8_t PunchThroughWeight = 4;

// One level laid out as texels of the whole block grid.
class Decoder {
public:
    Decoder(const std::uint8_t* data, int gridWidth, int gridHeight, bool twoBitsPerPixel)
        : data(data)
        , gridWidth(gridWidth)
        , gridHeight(gridHeight)
        , blockWidth(BlockWidth(twoBitsPerPixel))
        , twoBitsPerPixel(twoBitsPerPixel)
        , texelsWide(gridWidth * blockWidth)
        , texelsHigh(gridHeight * BlockHeight)
        , colourA(static_cast<std::size_t>(gridWidth) * gridHeight)
        , colourB(static_cast<std::size_t>(gridWidth) * gridHeight)
        , weight(static_cast<std::size_t>(texelsWide) * texelsHigh)
        , transparent(static_cast<std::size_t>(texelsWide) * texelsHigh)
        , fill(static_cast<std::size_t>(texelsWide) * texelsHigh, Fill::Stored) {}

    std::vector<std::uint8_t> Decode(int width, int height) {
        for (int by = 0; by < gridHeight; ++by) {
            for (int bx = 0; bx < gridWidth; ++bx) {
                UnpackBlock(bx, by);
            }
        }
        if (twoBitsPerPixel) {
            FillMissingWeights();
        }
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                WriteTexel(x, y, &pixels[(static_cast<std::size_t>(y) * width + x) * 4]);
            }
        }
        return pixels;
    }

private:
    std::uint32_t Word(std::size_t offset) const {
        return static_cast<std::uint32_t>(data[offset]) | static_cast<std::uint32_t>(data[offset + 1]) << 8 |
               static_cast<std::uint32_t>(data[offset + 2]) << 16 |
               static_cast<std::uint32_t>(data[offset + 3]) << 24;
    }

    std::size_t Texel(int x, int y) const { return static_cast<std::size_t>(y) * texelsWide + x; }

    void UnpackBlock(int bx, int by) {
        const std::size_t offset = MortonIndex(bx, by, gridWidth, gridHeight) * 8;
        std::uint32_t modulation = Word(offset);
        const std::uint32_t colours = Word(offset + 4);
        const std::size_t block = static_cast<std::size_t>(by) * gridWidth + bx;
        colourA[block] = DecodeColourA(colours);
        colourB[block] = DecodeColourB(colours);
        const bool modeBit = (colours & 1u) != 0;
        const int x0 = bx * blockWidth;
        const int y0 = by * BlockHeight;

        if (!twoBitsPerPixel) {
            for (int y = 0; y < BlockHeight; ++y) {
                for (int x = 0; x < 4; ++x, modulation >>= 2) {
                    const std::uint32_t value = modulation & 3;
                    const std::size_t texel = Texel(x0 + x, y0 + y);
                    // Punch-through: the two middle values both sit halfway, the second one transparent.
                    if (modeBit && (value == 1 || value == 2)) {
                        weight[texel] = PunchThroughWeight;
                        transparent[texel] = value == 2;
                    } else {
                        weight[texel] = static_cast<std::uint8_t>(Weights[value]);
                    }
                }
            }
            return;
        }

        if (!modeBit) {
            for (int y = 0; y < BlockHeight; ++y) {
                for (int x = 0; x < 8; ++x, modulation >>= 1) {
                    weight[Texel(x0 + x, y0 + y)] = (modulation & 1) ? 8 : 0;
                }
            }
            return;
        }

        // Interpolated mode: 2-bit values for the texels where x + y is even. The lowest bit selects the
        // averaging of the others; when set, bit 20 chooses vertical over horizontal. A texel whose low bit
        // serves as a flag takes its high bit for both.
        Fill missing = Fill::AllNeighbours;
        if (modulation & 1u) {
            missing = (modulation & (1u << 20)) ? Fill::Vertical : Fill::Horizontal;
            modulation = (modulation & ~(1u << 20)) | ((modulation >> 1) & (1u << 20));
        }
        modulation = (modulation & ~1u) | ((modulation >> 1) & 1u);
        for (int y = 0; y < BlockHeight; ++y) {
            for (int x = 0; x < 8; ++x) {
                const std::size_t texel = Texel(x0 + x, y0 + y);
                if (((x ^ y) & 1) == 0) {
                    weight[texel] = static_cast<std::uint8_t>(Weights[modulation & 3]);
                    modulation >>= 2;
                } else {
                    fill[texel] = missing;
                }
            }
        }
    }

    // The neighbours of a missing texel are always stored ones (blocks have even sides), so one pass
    // over the finished stored weights suffices. Neighbours wrap around the edges of the grid.
    void FillMissingWeights() {
        for (int y = 0; y < texelsHigh; ++y) {
            for (int x = 0; x < texelsWide; ++x) {
                const Fill how = fill[Texel(x, y)];
                if (how == Fill::Stored) {
                    continue;
                }
                const int left = weight[Texel((x + texelsWide - 1) % texelsWide, y)];
                const int right = weight[Texel((x + 1) % texelsWide, y)];
                const int up = weight[Texel(x, (y + texelsHigh - 1) % texelsHigh)];
                const int down = weight[Texel(x, (y + 1) % texelsHigh)];
                int value = 0;
                switch (how) {
                case Fill::AllNeighbours:
                    value = (left + right + up + down + 2) / 4;
                    break;
                case Fill::Horizontal:
                    value = (left + right + 1) / 2;
                    break;
                case Fill::Vertical:
                    value = (up + down + 1) / 2;
                    break;
                case Fill::Stored:
                    break;
                }
                weight[Texel(x, y)] = static_cast<std::uint8_t>(value);
            }
        }
    }

    // Colours A and B at texel (x, y), bilinearly upscaled from the four nearest block centres (block
    // (i, j) sits at texel (i * width + width / 2, j * 4 + 2)), then widened to 8 bits and blended.
    void WriteTexel(int x, int y, std::uint8_t* out) const {
        const int u = x + texelsWide - blockWidth / 2;
        const int v = y + texelsHigh - BlockHeight / 2;
        const int left = (u / blockWidth) % gridWidth;
        const int top = (v / BlockHeight) % gridHeight;
        const int right = (left + 1) % gridWidth;
        const int bottom = (top + 1) % gridHeight;
        const int fx = u % blockWidth;
        const int fy = v % BlockHeight;
        const std::size_t blocks[4] = {static_cast<std::size_t>(top) * gridWidth + left,
                                       static_cast<std::size_t>(top) * gridWidth + right,
                                       static_cast<std::size_t>(bottom) * gridWidth + left,
                                       static_cast<std::size_t>(bottom) * gridWidth + right};
        const int factors[4] = {(blockWidth - fx) * (BlockHeight - fy), fx * (BlockHeight - fy),
                                (blockWidth - fx) * fy, fx * fy};
        const int total = blockWidth * BlockHeight;

        std::uint8_t a[4];
        std::uint8_t b[4];
        Upscale(colourA, blocks, factors, total, a);
        Upscale(colourB, blocks, factors, total, b);

        const std::size_t texel = Texel(x, y);
        const int w = weight[texel];
        for (int channel = 0; channel < 4; ++channel) {
            out[channel] = static_cast<std::uint8_t>((a[channel] * (8 - w) + b[channel] * w) / 8);
        }
        if (transparent[texel]) {
            out[3] = 0;
        }
    }

    // Sums carry `total` times the working precision; widening replicates the top bits as for a plain
    // 5-bit (x << 3 | x >> 2) or 4-bit (x * 17) value, so whole values widen exactly.
    static void Upscale(const std::vector<Colour>& colours, const std::size_t (&blocks)[4],
                        const int (&factors)[4], int total, std::uint8_t* out) {
        int r = 0, g = 0, b = 0, a = 0;
        for (int i = 0; i < 4; ++i) {
            const Colour& c = colours[blocks[i]];
            r += c.r * factors[i];
            g += c.g * factors[i];
            b += c.b * factors[i];
            a += c.a * factors[i];
        }
        out[0] = static_cast<std::uint8_t>((r * 8 + r / 4) / total);
        out[1] = static_cast<std::uint8_t>((g * 8 + g / 4) / total);
        out[2] = static_cast<std::uint8_t>((b * 8 + b / 4) / total);
        out[3] = static_cast<std::uint8_t>(a * 17 / total);
    }

    const std::uint8_t* data;
    int gridWidth, gridHeight, blockWidth;
    bool twoBitsPerPixel;
    int texelsWide, texelsHigh;
    std::vector<Colour> colourA, colourB;
    std::vector<std::uint8_t> weight;
    std::vector<bool> transparent;
    std::vector<Fill> fill;
};

} // namespace

std::size_t PVRTCLevelSize(int width, int height, bool twoBitsPerPixel) {
    CheckDimensions("PVRTCLevelSize", width, height);
    return static_cast<std::size_t>(GridSize(width, BlockWidth(twoBitsPerPixel))) *
           static_cast<std::size_t>(GridSize(height, BlockHeight)) * 8;
}

std::vector<std::uint8_t> DecodePVRTC(const std::uint8_t* data, std::size_t size, int width, int height,
                                      bool twoBitsPerPixel) {
    CheckDimensions("DecodePVRTC", width, height);
    if (width > MaxDimension || height > MaxDimension) {
        throw platform::ArgumentException("DecodePVRTC: a level of " + std::to_string(width) + " x " +
                                          std::to_string(height) + " pixels is larger than " +
                                          std::to_string(MaxDimension) + " pixels a side");
    }
    const int gridWidth = GridSize(width, BlockWidth(twoBitsPerPixel));
    const int gridHeight = GridSize(height, BlockHeight);
    const std::string level = std::to_string(width) + " x " + std::to_string(height) +
                              (twoBitsPerPixel ? " (2 bits per pixel)" : " (4 bits per pixel)");
    if (!IsPowerOfTwo(gridWidth) || !IsPowerOfTwo(gridHeight)) {
        throw platform::ArgumentException("DecodePVRTC: a level of " + level + " has a block grid of " +
                                          std::to_string(gridWidth) + " x " + std::to_string(gridHeight) +
                                          ", which is not a power of two each way");
    }
    const std::size_t needed = PVRTCLevelSize(width, height, twoBitsPerPixel);
    if (size < needed) {
        throw platform::ArgumentException("DecodePVRTC: a level of " + level + " needs " +
                                              std::to_string(needed) + " bytes, " + std::to_string(size) +
                                              " given",
                                          "size");
    }
    if (data == nullptr) {
        throw platform::ArgumentNullException("data", "DecodePVRTC: the data is null");
    }
    return Decoder(data, gridWidth, gridHeight, twoBitsPerPixel).Decode(width, height);
}

} // namespace Limelight::Support
