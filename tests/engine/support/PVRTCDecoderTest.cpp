// PVRTC decoding checked on hand-made blocks whose colours the format fixes: uniform colours, the blend
// weights of every modulation mode, upscaling between blocks, the stored block order, level sizes and
// input that is too short. Inputs are exactly sized heap buffers so the sanitizer sees any overread.
#include "engine/support/PVRTCDecoder.h"

#include "platform/system/Errors.h"
#include "tests/support/CaseName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

namespace {

using Limelight::Support::DecodePVRTC;
using Limelight::Support::PVRTCLevelSize;

// Channels are int so failure messages print numbers rather than characters, and the defaulted ==
// lets EXPECT_EQ compare whole texels.
struct Texel {
    int r, g, b, a;
    bool operator==(const Texel&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Texel& p) {
        return out << "rgba(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
    }
};

// The colour word: colour A in bits 1-15 above the mode bit, colour B in bits 16-31; bit 15 and bit 31
// mark an opaque colour.
constexpr std::uint32_t ModeBit = 1;
// Red sits in bits 10-14, green in 5-9 and the 4-bit blue in 1-4, leaving bit 0 free for ModeBit;
// OpaqueA(20, 10, 9) gives 0x8000 | 0x5000 | 0x140 | 0x12 = 0xD152.
constexpr std::uint32_t OpaqueA(std::uint32_t r5, std::uint32_t g5, std::uint32_t b4) {
    return 0x8000u | r5 << 10 | g5 << 5 | b4 << 1;
}
// Bit 15 stays clear for a translucent colour; the 3-bit alpha takes bits 12-14, red 8-11, green
// 4-7 and the 3-bit blue 1-3, again leaving bit 0 free.
constexpr std::uint32_t TranslucentA(std::uint32_t a3, std::uint32_t r4, std::uint32_t g4, std::uint32_t b3) {
    return a3 << 12 | r4 << 8 | g4 << 4 | b3 << 1;
}
// B's blue gets all of bits 0-4, one bit more than A's, and the shift by 16 moves the opaque mark
// from bit 15 to bit 31.
constexpr std::uint32_t OpaqueB(std::uint32_t r5, std::uint32_t g5, std::uint32_t b5) {
    return (0x8000u | r5 << 10 | g5 << 5 | b5) << 16;
}
// The translucent B has a 4-bit blue in bits 0-3, one bit more than the translucent A, and is
// shifted into the upper half like OpaqueB.
constexpr std::uint32_t TranslucentB(std::uint32_t a3, std::uint32_t r4, std::uint32_t g4, std::uint32_t b4) {
    return (a3 << 12 | r4 << 8 | g4 << 4 | b4) << 16;
}

// One 8-byte block: the modulation word is stored first, then the colour word.
struct Block {
    std::uint32_t modulation;
    std::uint32_t colours;
};

// Writes each word little-endian, low byte first, modulation before colours; a block of
// {0x12345678, 0} becomes 78 56 34 12 00 00 00 00.
std::vector<std::uint8_t> Pack(const std::vector<Block>& blocks) {
    std::vector<std::uint8_t> bytes;
    for (const Block& block : blocks) {
        for (std::uint32_t word : {block.modulation, block.colours}) {
            for (int i = 0; i < 4; ++i) {
                bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
            }
        }
    }
    return bytes;
}

std::vector<Block> Uniform(Block block, int width, int height, bool twoBpp) {
    // The level size in bytes over 8 bytes per block gives the block count, including the padding
    // blocks of small levels; a 1 x 1 level at 4 bpp takes 32 bytes, so 4 blocks.
    return std::vector<Block>(PVRTCLevelSize(width, height, twoBpp) / 8, block);
}

std::vector<std::uint8_t> Decode(const std::vector<Block>& blocks, int width, int height, bool twoBpp) {
    const std::vector<std::uint8_t> data = Pack(blocks);
    // The packed vector is exactly as long as the blocks, so any read past the last block falls
    // outside the allocation.
    return DecodePVRTC(data.data(), data.size(), width, height, twoBpp);
}

Texel PixelAt(const std::vector<std::uint8_t>& pixels, int width, int x, int y) {
    // The output is row-major RGBA8 with no row padding; at width 16, texel (2, 3) starts at byte
    // (3 * 16 + 2) * 4 = 200.
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

// A plain 5-bit channel widened to 8 bits by repeating its top bits.
int Widen5(int value) {
    // 20 gives 160 | 5 = 165, the red of OpaqueRgba.
    return value << 3 | value >> 2;
}

struct UniformRow {
    const char* name;
    friend void PrintTo(const UniformRow& row, std::ostream* out) { *out << row.name; }
    bool twoBpp;
    int width, height;
    std::uint32_t colours;
    Texel expected;
};

class UniformColourTest : public ::testing::TestWithParam<UniformRow> {};

// With A == B every weight gives the same colour, so the modulation bits are arbitrary.
TEST_P(UniformColourTest, EqualColoursDecodeToThatColourEverywhere) {
    const UniformRow& row = GetParam();
    const auto pixels = Decode(Uniform({0x9C3A5E71u, row.colours}, row.width, row.height, row.twoBpp),
                               row.width, row.height, row.twoBpp);
    // The output covers only the requested width and height, even when the input holds more
    // blocks: a 1 x 1 level gives 4 bytes from 4 blocks.
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(row.width) * row.height * 4);
    for (int y = 0; y < row.height; ++y) {
        for (int x = 0; x < row.width; ++x) {
            // ASSERT stops at the first wrong texel, so a broken decode reports one position and
            // not every texel of the level.
            ASSERT_EQ(PixelAt(pixels, row.width, x, y), row.expected) << "at " << x << ", " << y;
        }
    }
}

// Opaque: 5-bit channels widen by repeating top bits; A's 4-bit blue repeats its top bit to 5 bits first.
// Translucent: 4-bit channels and A's 3-bit blue widen to 5 bits the same way, the 3-bit alpha gains a
// zero bit to 4 bits and then repeats (7 gives 238).
constexpr std::uint32_t Opaque = OpaqueA(20, 10, 9) | OpaqueB(20, 10, 19);
// A's 3-bit blue 6 widens to 13, which equals B's blue, so A and B are the same colour: red 12
// goes to 25 and then 206, green 3 to 6 and then 49, blue 13 to 27 and then 222, alpha 5 to 10 and
// then 170.
constexpr std::uint32_t Translucent = TranslucentA(5, 12, 3, 6) | TranslucentB(5, 12, 3, 13);
constexpr Texel OpaqueRgba{165, 82, 156, 255};
constexpr Texel TranslucentRgba{206, 49, 222, 170};

// The rows cover both depths, the 2 bpp interpolated mode through ModeBit, grids of other shapes
// (8 x 32 is 2 x 8 blocks at 4 bpp, 32 x 8 is 4 x 2 at 2 bpp) and levels smaller than a 2 x 2
// block grid.
INSTANTIATE_TEST_SUITE_P(
    PVRTCDecoder, UniformColourTest,
    ::testing::Values(
        UniformRow{"Opaque4bpp", false, 16, 16, Opaque, OpaqueRgba},
        UniformRow{"Translucent4bpp", false, 8, 32, Translucent, TranslucentRgba},
        UniformRow{"Opaque2bpp", true, 32, 8, Opaque, OpaqueRgba},
        UniformRow{"Translucent2bpp", true, 16, 16, Translucent, TranslucentRgba},
        UniformRow{"Opaque2bppInterpolated", true, 64, 32, Opaque | ModeBit, OpaqueRgba},
        UniformRow{"Translucent2bppInterpolated", true, 16, 64, Translucent | ModeBit, TranslucentRgba},
        UniformRow{"MostOpaqueTranslucent", false, 8, 8,
                   TranslucentA(7, 15, 0, 7) | TranslucentB(7, 15, 0, 15), Texel{255, 0, 255, 238}},
        UniformRow{"FullyTransparent", false, 8, 8, TranslucentA(0, 0, 0, 0) | TranslucentB(0, 0, 0, 0),
                   Texel{0, 0, 0, 0}},
        UniformRow{"TwoByTwoLevel4bpp", false, 2, 2, Opaque, OpaqueRgba},
        UniformRow{"FourByFourLevel4bpp", false, 4, 4, Translucent, TranslucentRgba},
        UniformRow{"OneByOneLevel4bpp", false, 1, 1, Opaque, OpaqueRgba},
        UniformRow{"TwoByTwoLevel2bpp", true, 2, 2, Opaque | ModeBit, OpaqueRgba},
        UniformRow{"EightByTwoLevel2bpp", true, 8, 2, Translucent, TranslucentRgba}),
    testsupport::CaseName());

// mode is ORed into the colour word and is either 0 or ModeBit; x and y name the single texel that
// is checked.
struct ModulationRow {
    const char* name;
    friend void PrintTo(const ModulationRow& row, std::ostream* out) { *out << row.name; }
    bool twoBpp;
    std::uint32_t mode;
    std::uint32_t modulation;
    int x, y;
    Texel expected;
};

class ModulationTest : public ::testing::TestWithParam<ModulationRow> {};

// Every block alike, A transparent black and B opaque white: each channel shows 255 * weight / 8.
TEST_P(ModulationTest, WeightsBlendColourAIntoColourB) {
    const ModulationRow& row = GetParam();
    // Both A layouts leave bit 0 free, so ORing in the mode changes the mode without changing A.
    const std::uint32_t colours = TranslucentA(0, 0, 0, 0) | OpaqueB(31, 31, 31) | row.mode;
    // At 16 x 16 the grid is 4 x 4 blocks at 4 bpp and 2 x 4 at 2 bpp; since all blocks are alike,
    // upscaling between neighbours yields the same A and B everywhere and only the weight decides
    // the texel.
    const auto pixels = Decode(Uniform({row.modulation, colours}, 16, 16, row.twoBpp), 16, 16, row.twoBpp);
    // At 4 bpp texel (x, y) of a block takes bits 2 * (4y + x), so 3u << 18 marks (1, 2), and (13,
    // 10) is (1, 2) of block (3, 2); at 2 bpp non-interpolated it is bit 8y + x, so 1u << 13 marks
    // (5, 1). Weight 3/8 gives 255 * 3 / 8 = 95.6, expected 95, and 5/8 gives 159.4, expected 159.
    EXPECT_EQ(PixelAt(pixels, 16, row.x, row.y), row.expected);
}

constexpr Texel Black0{0, 0, 0, 0};
constexpr Texel White{255, 255, 255, 255};
// Every channel gets the same value because A's alpha is 0 and B's is 255, so alpha blends exactly
// like red, green and blue.
constexpr Texel Grey(int v) {
    return {v, v, v, v};
}

// 2 bpp interpolated words, four stored 2-bit values per row at the texels where x + y is even:
// 0x0010010E: (0,0) = "10" but its low bit is the flag, so it reads 3; (2,0) = 3; (1,1) = 1; (4,2) = 1.
// 0x0000030B: flag set, bit 20 clear: horizontal; (0,0) = 3, (2,0) = 2, (1,1) = 3.
// 0x01100303: flag set, bit 20 set: vertical; (0,0) = 3, (1,1) = 3, (4,2) = "01" read as 0, (1,3) = 1.
INSTANTIATE_TEST_SUITE_P(
    PVRTCDecoder, ModulationTest,
    ::testing::Values(
        ModulationRow{"AllZeroGivesA", false, 0, 0, 1, 1, Black0},
        ModulationRow{"AllThreeGivesB", false, 0, 0xFFFFFFFFu, 1, 1, White},
        ModulationRow{"OneIsThreeEighths", false, 0, 0x55555555u, 2, 3, Grey(95)},
        ModulationRow{"TwoIsFiveEighths", false, 0, 0xAAAAAAAAu, 3, 0, Grey(159)},
        ModulationRow{"TexelsRowByRowFromBitZero", false, 0, 3u << 18, 1, 2, White},
        ModulationRow{"OtherTexelsUnaffected", false, 0, 3u << 18, 2, 1, Black0},
        ModulationRow{"SameTexelInAnotherBlock", false, 0, 3u << 18, 13, 10, White},
        ModulationRow{"PunchThroughZeroGivesA", false, ModeBit, 0, 1, 1, Black0},
        ModulationRow{"PunchThroughOneIsHalf", false, ModeBit, 0x55555555u, 1, 1, Grey(127)},
        ModulationRow{"PunchThroughTwoIsHalfAndTransparent", false, ModeBit, 0xAAAAAAAAu, 1, 1,
                      Texel{127, 127, 127, 0}},
        ModulationRow{"PunchThroughThreeGivesB", false, ModeBit, 0xFFFFFFFFu, 1, 1, White},
        ModulationRow{"OneBitClearGivesA", true, 0, 0, 3, 1, Black0},
        ModulationRow{"OneBitSetGivesB", true, 0, 0xFFFFFFFFu, 3, 1, White},
        ModulationRow{"OneBitTexelsRowByRow", true, 0, 1u << 13, 5, 1, White},
        ModulationRow{"OneBitOtherTexelsUnaffected", true, 0, 1u << 13, 1, 5, Black0},
        ModulationRow{"InterpolatedFlagTexelTakesItsHighBit", true, ModeBit, 0x0010010Eu, 0, 0, White},
        ModulationRow{"InterpolatedFourNeighboursRounded", true, ModeBit, 0x0010010Eu, 1, 0, Grey(159)},
        ModulationRow{"InterpolatedNeighbourInNextBlock", true, ModeBit, 0x0010010Eu, 7, 0, Grey(63)},
        ModulationRow{"InterpolatedBit20IsPlainWithoutFlag", true, ModeBit, 0x0010010Eu, 4, 2, Grey(95)},
        ModulationRow{"InterpolatedStoredTexel", true, ModeBit, 0x0000030Bu, 2, 0, Grey(159)},
        ModulationRow{"InterpolatedHorizontalRounded", true, ModeBit, 0x0000030Bu, 1, 0, Grey(223)},
        ModulationRow{"InterpolatedVerticalRounded", true, ModeBit, 0x01100303u, 1, 0, Grey(191)},
        ModulationRow{"InterpolatedVerticalFlagTexel", true, ModeBit, 0x01100303u, 4, 2, Black0}),
    testsupport::CaseName());

struct UpscaleRow {
    const char* name;
    friend void PrintTo(const UpscaleRow& row, std::ostream* out) { *out << row.name; }
    bool twoBpp;
    int width, height;
    // The green block stands beside white block 0; -1 leaves every other block black.
    int greenBlock; // stored index of a green block, or -1
    int x, y;
    Texel expected;
};

class UpscaleTest : public ::testing::TestWithParam<UpscaleRow> {};

// Block 0 (grid position 0,0) white, an optional green block, the rest black. Both colours are upscaled
// between block centres, wrapping at the edges of the block grid: the picture is first put in colour A
// with all weights 0, then in colour B with all weights 1, and both must show the same.
TEST_P(UpscaleTest, ColoursAreBilinearBetweenBlockCentres) {
    const UpscaleRow& row = GetParam();
    // In each placing the colour not chosen by the weights is a filler of (7, 7, 7) that must
    // never show; A's white uses blue 15, the largest 4-bit value, which widens to 255 just like
    // B's 31.
    const struct {
        const char* colour;
        std::uint32_t modulation, black, white, green;
    } placings[] = {
        {"A", 0, OpaqueA(0, 0, 0) | OpaqueB(7, 7, 7), OpaqueA(31, 31, 15) | OpaqueB(7, 7, 7),
         OpaqueA(0, 31, 0) | OpaqueB(7, 7, 7)},
        {"B", 0xFFFFFFFFu, OpaqueA(7, 7, 7) | OpaqueB(0, 0, 0), OpaqueA(7, 7, 7) | OpaqueB(31, 31, 31),
         OpaqueA(7, 7, 7) | OpaqueB(0, 31, 0)},
    };
    for (const auto& placing : placings) {
        // Uniform pads small levels to their whole block grid, so a 4 x 4 level at 4 bpp gets a 2
        // x 2 grid, and pixel (0, 0) lies halfway to black blocks both across and down: 1/2 * 1/2
        // of white, 63.
        auto blocks = Uniform({placing.modulation, placing.black}, row.width, row.height, row.twoBpp);
        blocks[0].colours = placing.white;
        if (row.greenBlock >= 0) {
            blocks[row.greenBlock].colours = placing.green;
        }
        const auto pixels = Decode(blocks, row.width, row.height, row.twoBpp);
        // At 4 bpp the block centres are 4 pixels apart, first at 2; x = 1 lies 3/4 of the way
        // from green's wrapped centre at -2 to white's centre at 2, so red is 255 * 3 / 4 = 191;
        // (3, 3) is 3/4 white both ways, 255 * 9 / 16 = 143.
        EXPECT_EQ(PixelAt(pixels, row.width, row.x, row.y), row.expected) << "in colour " << placing.colour;
    }
}

// Stored index 10 of a 4 x 4 grid is grid position (3, 0), the left neighbour of block 0 across the edge.
INSTANTIATE_TEST_SUITE_P(
    PVRTCDecoder, UpscaleTest,
    ::testing::Values(
        UpscaleRow{"BlockCentre", false, 16, 16, 10, 2, 2, White},
        UpscaleRow{"HalfwayAcrossLeftEdge", false, 16, 16, 10, 0, 2, Texel{127, 255, 127, 255}},
        UpscaleRow{"QuarterIntoLeftNeighbour", false, 16, 16, 10, 1, 2, Texel{191, 255, 191, 255}},
        UpscaleRow{"WrapsFromRightEdge", false, 16, 16, 10, 15, 2, Texel{63, 255, 63, 255}},
        UpscaleRow{"WrapsFromBottomEdge", false, 16, 16, 10, 2, 15, Texel{63, 63, 63, 255}},
        UpscaleRow{"BothWays", false, 16, 16, 10, 3, 3, Texel{143, 143, 143, 255}},
        UpscaleRow{"BetweenBlackBlocks", false, 16, 16, 10, 8, 2, Texel{0, 0, 0, 255}},
        UpscaleRow{"BlockCentre2bpp", true, 32, 16, 10, 4, 2, White},
        UpscaleRow{"HalfwayAcrossLeftEdge2bpp", true, 32, 16, 10, 0, 2, Texel{127, 255, 127, 255}},
        UpscaleRow{"FiveEighthsAcross2bpp", true, 32, 16, 10, 1, 2, Texel{159, 255, 159, 255}},
        UpscaleRow{"SmallLevelCorner", false, 4, 4, -1, 0, 0, Texel{63, 63, 63, 255}},
        UpscaleRow{"SmallLevelCentre", false, 4, 4, -1, 2, 2, White},
        UpscaleRow{"SmallLevelFarCorner", false, 4, 4, -1, 3, 3, Texel{143, 143, 143, 255}}),
    testsupport::CaseName());

struct OrderRow {
    const char* name;
    friend void PrintTo(const OrderRow& row, std::ostream* out) { *out << row.name; }
    bool twoBpp;
    int width, height;
    std::vector<std::pair<int, int>> positions; // grid position of each stored block, in stored order
};

class BlockOrderTest : public ::testing::TestWithParam<OrderRow> {};

// Each stored block gets its own colour; with all weights 0 a block centre shows that block's colour A.
TEST_P(BlockOrderTest, StoredBlocksLandAtTheirGridPositions) {
    const OrderRow& row = GetParam();
    // The list must name every stored block, 8 bytes each, or positions left out would go
    // unchecked.
    ASSERT_EQ(PVRTCLevelSize(row.width, row.height, row.twoBpp), row.positions.size() * 8);
    std::vector<Block> blocks;
    for (std::uint32_t i = 0; i < row.positions.size(); ++i) {
        // Block i gets red i and green 31 - i, both within 5 bits for the 16 blocks used, so every
        // block's colour differs from the rest.
        blocks.push_back({0, OpaqueA(i, 31 - i, 0) | OpaqueB(31, 31, 31)});
    }
    const auto pixels = Decode(blocks, row.width, row.height, row.twoBpp);
    const int blockWidth = row.twoBpp ? 8 : 4;
    for (int i = 0; i < static_cast<int>(row.positions.size()); ++i) {
        const auto [bx, by] = row.positions[i];
        // At a block's centre that block's weight is whole, so with all modulation 0 only its
        // colour A shows; the centre is blockWidth / 2 across and 2 down, and red and green are
        // 5-bit, hence Widen5.
        EXPECT_EQ(PixelAt(pixels, row.width, bx * blockWidth + blockWidth / 2, by * 4 + 2),
                  (Texel{Widen5(i), Widen5(31 - i), 0, 255}))
            << "stored block " << i;
    }
}

// Over the square part of the grid the stored index interleaves the bits of y and x with y lowest,
// so index 2 is (1, 0) and index 4 is (0, 2); the remaining high bits count along the longer side,
// so an 8 x 2 grid runs through 2 x 2 squares from left to right.
INSTANTIATE_TEST_SUITE_P(
    PVRTCDecoder, BlockOrderTest,
    ::testing::Values(OrderRow{"Square4x4Grid",
                               false,
                               16,
                               16,
                               {{0, 0},
                                {0, 1},
                                {1, 0},
                                {1, 1},
                                {0, 2},
                                {0, 3},
                                {1, 2},
                                {1, 3},
                                {2, 0},
                                {2, 1},
                                {3, 0},
                                {3, 1},
                                {2, 2},
                                {2, 3},
                                {3, 2},
                                {3, 3}}},
                      OrderRow{"Wide8x2Grid",
                               false,
                               32,
                               8,
                               {{0, 0},
                                {0, 1},
                                {1, 0},
                                {1, 1},
                                {2, 0},
                                {2, 1},
                                {3, 0},
                                {3, 1},
                                {4, 0},
                                {4, 1},
                                {5, 0},
                                {5, 1},
                                {6, 0},
                                {6, 1},
                                {7, 0},
                                {7, 1}}},
                      OrderRow{"Tall2x8Grid2bpp",
                               true,
                               16,
                               32,
                               {{0, 0},
                                {0, 1},
                                {1, 0},
                                {1, 1},
                                {0, 2},
                                {0, 3},
                                {1, 2},
                                {1, 3},
                                {0, 4},
                                {0, 5},
                                {1, 4},
                                {1, 5},
                                {0, 6},
                                {0, 7},
                                {1, 6},
                                {1, 7}}},
                      OrderRow{"Wide4x2Grid2bpp",
                               true,
                               32,
                               8,
                               {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}}}),
    testsupport::CaseName());

struct SizeRow {
    const char* name;
    friend void PrintTo(const SizeRow& row, std::ostream* out) { *out << row.name; }
    int width, height;
    bool twoBpp;
    std::size_t bytes;
};

class LevelSizeTest : public ::testing::TestWithParam<SizeRow> {};

TEST_P(LevelSizeTest, PadsToWholeBlocksAndAtLeastTwoByTwo) {
    const SizeRow& row = GetParam();
    // Sizes are whole 4 x 4 blocks at 4 bpp and whole 8 x 4 blocks at 2 bpp, at least 2 x 2 of
    // them, 8 bytes each: 12 x 12 gives 3 x 3 blocks, 72 bytes, and 2 x 32 at 2 bpp gives 2 x 8
    // blocks, 128.
    EXPECT_EQ(PVRTCLevelSize(row.width, row.height, row.twoBpp), row.bytes);
}

// The largest width at 2 bpp rounds up to 2^28 blocks across and 2 down, 2^32 bytes, a result that
// does not fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    PVRTCDecoder, LevelSizeTest,
    ::testing::Values(
        SizeRow{"Square64At4bpp", 64, 64, false, 2048}, SizeRow{"Wide128x32At4bpp", 128, 32, false, 2048},
        SizeRow{"Wide16x4At4bpp", 16, 4, false, 64}, SizeRow{"Tall4x16At4bpp", 4, 16, false, 64},
        SizeRow{"EightAt4bpp", 8, 8, false, 32}, SizeRow{"OneAt4bpp", 1, 1, false, 32},
        SizeRow{"Square32At2bpp", 32, 32, true, 256}, SizeRow{"Wide64x16At2bpp", 64, 16, true, 256},
        SizeRow{"Tall16x64At2bpp", 16, 64, true, 256}, SizeRow{"Wide16x8At2bpp", 16, 8, true, 32},
        SizeRow{"EightAt2bpp", 8, 8, true, 32}, SizeRow{"TwoBy32At2bpp", 2, 32, true, 128},
        SizeRow{"PartBlocksRoundUp", 12, 12, false, 72},
        SizeRow{"LargestWidth", 2147483647, 1, true, 4294967296}),
    testsupport::CaseName());

struct BadInputRow {
    const char* name;
    friend void PrintTo(const BadInputRow& row, std::ostream* out) { *out << row.name; }
    int width, height;
    bool twoBpp;
    std::size_t size;
};

class BadInputTest : public ::testing::TestWithParam<BadInputRow> {};

TEST_P(BadInputTest, RaisesWithoutReadingPastTheInput) {
    const BadInputRow& row = GetParam();
    // The fill is non-zero so the bytes are not all zero, and the vector is exactly as long as the
    // row says, so a read before the size check would pass its end: 16 x 16 at 4 bpp needs 128
    // bytes and gets 127.
    const std::vector<std::uint8_t> data(row.size, 0x5A);
    EXPECT_THROW(DecodePVRTC(data.data(), data.size(), row.width, row.height, row.twoBpp),
                 platform::ArgumentException);
}

// A 12 x 12 level has a 3 x 3 block grid, which has no stored order.
INSTANTIATE_TEST_SUITE_P(PVRTCDecoder, BadInputTest,
                         ::testing::Values(BadInputRow{"OneByteShort4bpp", 16, 16, false, 127},
                                           BadInputRow{"OneByteShort2bpp", 32, 16, true, 127},
                                           BadInputRow{"ShortSmallLevel", 2, 2, false, 31},
                                           BadInputRow{"Empty", 4, 4, true, 0},
                                           BadInputRow{"ZeroWidth", 0, 8, false, 32},
                                           BadInputRow{"ZeroHeight", 8, 0, true, 32},
                                           BadInputRow{"NegativeWidth", -8, 8, false, 32},
                                           BadInputRow{"NonPowerOfTwoGrid", 12, 12, false, 72},
                                           BadInputRow{"HugeWidth", 2147483647, 8, false, 32}),
                         testsupport::CaseName());

TEST(PVRTCDecoder, ShortInputMessageNamesTheSizes) {
    const std::vector<std::uint8_t> data(127);
    try {
        // 16 x 16 at 4 bpp is 4 x 4 blocks of 8 bytes, 128, one more than the 127 given.
        DecodePVRTC(data.data(), data.size(), 16, 16, false);
        FAIL() << "no exception";
    } catch (const platform::ArgumentException& e) {
        EXPECT_THAT(e.Message(),
                    ::testing::HasSubstr(
                        "DecodePVRTC: a level of 16 x 16 (4 bits per pixel) needs 128 bytes, 127 given"));
        // The parameter named is the size, not the data, since the bytes are present but too few.
        EXPECT_EQ(e.ParamName(), "size");
    }
}

TEST(PVRTCDecoder, NullDataAndZeroSizesRaise) {
    // Null data raises the null exception even though the size given would be enough for a 4 x 4
    // level.
    EXPECT_THROW(DecodePVRTC(nullptr, 32, 4, 4, false), platform::ArgumentNullException);
    // PVRTCLevelSize checks its dimensions itself, not only through DecodePVRTC.
    EXPECT_THROW(PVRTCLevelSize(0, 4, false), platform::ArgumentException);
    EXPECT_THROW(PVRTCLevelSize(4, -1, true), platform::ArgumentException);
}

// Bytes past the level are ignored: decoding with them matches decoding the exact level.
TEST(PVRTCDecoder, ExtraInputIsIgnored) {
    const auto blocks = Uniform({0x12345678u, Translucent}, 8, 8, false);
    auto data = Pack(blocks);
    const auto exact = DecodePVRTC(data.data(), data.size(), 8, 8, false);
    // 16 bytes of 0xFF are two more blocks that would change the result if they were decoded.
    data.resize(data.size() + 16, 0xFF);
    EXPECT_EQ(DecodePVRTC(data.data(), data.size(), 8, 8, false), exact);
}

} // namespace
