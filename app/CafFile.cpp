// The CAF chunk walk, with every read checked against the bytes there are. Sizes are big-endian; chunks
// other than 'desc' and 'data' are skipped by their size, and nothing after the data chunk is read.
#include "app/CafFile.h"

#include "platform/system/Errors.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kelvane {

namespace {

std::uint64_t BigEndian(std::span<const std::uint8_t> bytes) {
    std::uint64_t value = 0;
    for (std::uint8_t byte : bytes) {
        value = (value << 8) | byte;
    }
    return value;
}

bool IsCode(std::span<const std::uint8_t> bytes, const char* code) {
    return bytes.size() == 4 && std::memcmp(bytes.data(), code, 4) == 0;
}

} // namespace

CafContents ReadCafFile(std::span<const std::uint8_t> bytes, const std::string& path) {
    if (!IsCode(bytes.first(std::min<std::size_t>(4, bytes.size())), "caff")) {
        throw platform::Exception("OpenALSound: " + path +
                                  ": not a CAF sound file (its type code is not 'caff')");
    }
    // The version and flags are not checked.
    std::size_t offset = std::min<std::size_t>(8, bytes.size());

    CafContents contents;
    for (;;) {
        if (bytes.size() - offset < 12) {
            throw platform::ArgumentException(
                "OpenALSound: " + path + ": the file ends before its data chunk (a chunk header at offset " +
                std::to_string(offset) + " needs 12 bytes, " + std::to_string(bytes.size() - offset) +
                " left)");
        }
        const auto code = bytes.subspan(offset, 4);
        const auto size = static_cast<std::int64_t>(BigEndian(bytes.subspan(offset + 4, 8)));
        offset += 12;
        const std::size_t left = bytes.size() - offset;

        if (IsCode(code, "data")) {
            if (size < 0 || size > std::numeric_limits<std::int32_t>::max()) {
                throw platform::OverflowException("OpenALSound: " + path + ": the data chunk's size " +
                                                  std::to_string(size) + " lies outside 0 to 2147483647");
            }
            const auto payload =
                bytes.subspan(offset, std::min<std::size_t>(static_cast<std::size_t>(size), left));
            // The payload opens with a 4-byte edit count.
            const std::size_t skipped = std::min<std::size_t>(4, payload.size());
            contents.samples = payload.subspan(skipped);
            contents.samplesOffset = offset + skipped;
            return contents;
        }

        // Other chunks are read by a 32-bit count: the size's low 32 bits.
        const auto count = static_cast<std::int32_t>(static_cast<std::uint32_t>(size));
        if (count < 0) {
            throw platform::ArgumentOutOfRangeException(
                "count", "OpenALSound: " + path + ": the '" + std::string(code.begin(), code.end()) +
                             "' chunk at offset " + std::to_string(offset - 12) + " has the negative size " +
                             std::to_string(count));
        }
        const auto payload =
            bytes.subspan(offset, std::min<std::size_t>(static_cast<std::size_t>(count), left));
        if (IsCode(code, "desc")) {
            try {
                contents.description.Parse(payload);
            } catch (const platform::ArgumentException& error) {
                throw platform::ArgumentException("OpenALSound: " + path + ": " + error.Message());
            }
        }
        offset += payload.size();
    }
}

} // namespace kelvane
