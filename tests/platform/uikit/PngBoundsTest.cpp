// The size bounds of a PNG file on their own: a table of header sizes, bit depths and chunk layouts
// against the verdict, at each bound and one past it. Decoding a file that meets them is UIImageTest's.
#include "platform/uikit/PngBounds.h"

#include "platform/system/Errors.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::CheckPngBounds;

struct Chunk {
    const char* type;
    std::uint32_t length; // as the chunk's header says
    // The data bytes the file holds; fewer than `length` cuts the file off there, so only in the last chunk.
    std::uint32_t present = UINT32_MAX;
};

struct BoundsCase {
    const char* name;
    std::uint32_t width, height;
    std::uint8_t bitDepth, colourType;
    std::vector<Chunk> chunks; // after IHDR
    const char* refusal;       // null: the bounds are met
};

void PrintTo(const BoundsCase& c, std::ostream* os) {
    *os << c.name;
}

// Signature, IHDR, then the chunks, their data zero. The bounds read no CRC, so those are left zero too.
std::vector<std::uint8_t> File(const BoundsCase& c) {
    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto put = [&file](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            file.push_back(std::uint8_t(value >> shift));
        }
    };
    put(13);
    file.insert(file.end(), {'I', 'H', 'D', 'R'});
    put(c.width);
    put(c.height);
    file.insert(file.end(), {c.bitDepth, c.colourType, 0, 0, 0});
    put(0);
    for (const Chunk& chunk : c.chunks) {
        put(chunk.length);
        file.insert(file.end(), chunk.type, chunk.type + 4);
        if (chunk.present < chunk.length) {
            file.resize(file.size() + chunk.present);
            break;
        }
        file.resize(file.size() + chunk.length);
        put(0);
    }
    return file;
}

constexpr std::uint8_t Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6;

// One byte of compressed data may stand for 1032 bytes of rows, with 1024 bytes of slack: 2056 in all.
const BoundsCase Cases[] = {
    {"GreyAtTheDeflateBound", 2056, 1, 8, Grey, {{"IDAT", 1}}, nullptr},
    {"GreyOverTheDeflateBound",
     2057,
     1,
     8,
     Grey,
     {{"IDAT", 1}},
     "it claims 2057 x 1 pixels, more than its 1 bytes of compressed data can hold"},
    {"OneBitGreyAtTheDeflateBound", 8224, 2, 1, Grey, {{"IDAT", 1}}, nullptr},
    {"OneBitGreyOverTheDeflateBound",
     8228,
     2,
     1,
     Grey,
     {{"IDAT", 1}},
     "it claims 8228 x 2 pixels, more than its 1 bytes of compressed data can hold"},
    {"SixteenBitRgbaAtTheDeflateBound", 257, 1, 16, Rgba, {{"IDAT", 1}}, nullptr},
    {"SixteenBitRgbaOverTheDeflateBound",
     258,
     1,
     16,
     Rgba,
     {{"IDAT", 1}},
     "it claims 258 x 1 pixels, more than its 1 bytes of compressed data can hold"},
    {"RgbAtTheDeflateBound", 685, 1, 8, Rgb, {{"IDAT", 1}}, nullptr},
    {"RgbOverTheDeflateBound",
     686,
     1,
     8,
     Rgb,
     {{"IDAT", 1}},
     "it claims 686 x 1 pixels, more than its 1 bytes of compressed data can hold"},
    {"PaletteAtTheDeflateBound", 2056, 1, 8, Palette, {{"IDAT", 1}}, nullptr},
    {"PaletteOverTheDeflateBound",
     2057,
     1,
     8,
     Palette,
     {{"IDAT", 1}},
     "it claims 2057 x 1 pixels, more than its 1 bytes of compressed data can hold"},
    {"GreyAlphaAtTheDeflateBound", 1028, 1, 8, GreyAlpha, {{"IDAT", 1}}, nullptr},
    {"GreyAlphaOverTheDeflateBound",
     1029,
     1,
     8,
     GreyAlpha,
     {{"IDAT", 1}},
     "it claims 1029 x 1 pixels, more than its 1 bytes of compressed data can hold"},
    {"NoDataWithinTheSlack", 1024, 1, 8, Grey, {{"IEND", 0}}, nullptr},
    {"NoDataPastTheSlack",
     1025,
     1,
     8,
     Grey,
     {{"IEND", 0}},
     "it claims 1025 x 1 pixels, more than its 0 bytes of compressed data can hold"},
    {"IdatChunksAreSummed", 3088, 1, 8, Grey, {{"IDAT", 1}, {"IDAT", 1}, {"IEND", 0}}, nullptr},
    {"IdatChunksSummedStillBound",
     3089,
     1,
     8,
     Grey,
     {{"IDAT", 1}, {"IDAT", 1}, {"IEND", 0}},
     "it claims 3089 x 1 pixels, more than its 2 bytes of compressed data can hold"},
    {"OtherChunksAreNotCounted",
     2057,
     1,
     8,
     Grey,
     {{"tEXt", 500}, {"IDAT", 1}, {"IEND", 0}},
     "it claims 2057 x 1 pixels, more than its 1 bytes of compressed data can hold"},
    {"ChunksAfterIendAreNotCounted",
     2057,
     1,
     8,
     Grey,
     {{"IDAT", 1}, {"IEND", 0}, {"IDAT", 500}},
     "it claims 2057 x 1 pixels, more than its 1 bytes of compressed data can hold"},
    {"IdatCutOffCountsOnlyWhatIsThere",
     3089,
     1,
     8,
     Grey,
     {{"IDAT", 1000, 2}},
     "it claims 3089 x 1 pixels, more than its 2 bytes of compressed data can hold"},
    {"WidestSideTaken", 16384, 1, 8, Grey, {{"IDAT", 15}}, nullptr},
    {"OneColumnWiderThanTaken",
     16385,
     1,
     8,
     Grey,
     {{"IDAT", 15}},
     "it claims 16385 x 1 pixels, more than 16384 a side"},
    {"OneRowTallerThanTaken",
     1,
     16385,
     8,
     Grey,
     {{"IDAT", 15}},
     "it claims 1 x 16385 pixels, more than 16384 a side"},
    // The decoded cap is on pixels, not on a side: 4096 x 1024 is as many as 2048 x 2048.
    {"WideImageAtTheDecodedCap", 4096, 1024, 1, Grey, {{"IDAT", 508}}, nullptr},
    {"WideImageOverTheDecodedCap",
     4096,
     1025,
     1,
     Grey,
     {{"IDAT", 508}},
     "it claims 4096 x 1025 pixels, which decode to 16793600 bytes, more than the 16777216 (2048 x 2048 "
     "pixels) an image may take"},
};

class PngBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(PngBounds, ClaimedSizeIsMetOrRefused) {
    const BoundsCase& row = GetParam();
    const std::string path = "Images/bounds.png";
    try {
        CheckPngBounds(path, File(row), row.width, row.height);
        EXPECT_EQ(row.refusal, nullptr) << "met the bounds";
    } catch (const platform::Exception& error) {
        ASSERT_NE(row.refusal, nullptr) << error.what();
        EXPECT_EQ(error.Message(), "UIImage: " + path + " is there but cannot be decoded: " + row.refusal);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PngBounds, ::testing::ValuesIn(Cases), testsupport::CaseName());

} // namespace
