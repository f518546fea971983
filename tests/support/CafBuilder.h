// Builds CAF sound files byte by byte for tests, well-formed or broken on purpose; tests write them into
// a TempFolder.
#pragma once

#include "tests/support/TempFolder.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class CafBuilder {
public:
    // Starts a file with the given type code, version 1 and no flags.
    explicit CafBuilder(std::string_view typeCode = "caff") {
        Code(typeCode);
        Big(1, 2);
        Big(0, 2);
    }

    // A chunk header with the size as stated, followed by the payload as given (they may disagree).
    CafBuilder& Chunk(std::string_view code, std::int64_t size,
                      const std::vector<std::uint8_t>& payload = {}) {
        Code(code);
        Big(static_cast<std::uint64_t>(size), 8);
        return Raw(payload);
    }
    CafBuilder& Chunk(std::string_view code, const std::vector<std::uint8_t>& payload) {
        return Chunk(code, static_cast<std::int64_t>(payload.size()), payload);
    }

    CafBuilder& Desc(double sampleRate, std::int32_t channels, std::int32_t bits) {
        return Chunk("desc", DescPayload(sampleRate, channels, bits));
    }
    // A data chunk: edit count 0, then the sample bytes.
    CafBuilder& Data(const std::vector<std::uint8_t>& samples) {
        std::vector<std::uint8_t> payload(4, 0);
        payload.insert(payload.end(), samples.begin(), samples.end());
        return Chunk("data", payload);
    }

    CafBuilder& Raw(const std::vector<std::uint8_t>& bytes) {
        this->bytes.insert(this->bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }

    const std::vector<std::uint8_t>& Bytes() const { return bytes; }

    void WriteTo(const std::filesystem::path& path) const { WriteFile(path, bytes); }

    static void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    static std::vector<std::uint8_t> DescPayload(double sampleRate, std::int32_t channels, std::int32_t bits,
                                                 std::string_view formatId = "lpcm", std::int32_t flags = 2) {
        CafBuilder payload(Empty{});
        payload.Big(std::bit_cast<std::uint64_t>(sampleRate), 8);
        payload.Code(formatId);
        payload.Big(static_cast<std::uint32_t>(flags), 4);
        payload.Big(static_cast<std::uint32_t>(channels * ((bits + 7) / 8)), 4);
        payload.Big(1, 4);
        payload.Big(static_cast<std::uint32_t>(channels), 4);
        payload.Big(static_cast<std::uint32_t>(bits), 4);
        return payload.bytes;
    }

    // 16-bit little-endian mono samples of a sine of `frequency` Hz, `frames` long, at half full scale.
    static std::vector<std::uint8_t> Sine16(double frequency, int sampleRate, int frames) {
        std::vector<std::uint8_t> out;
        for (int i = 0; i < frames; ++i) {
            const auto value = static_cast<std::int16_t>(
                std::lround(16383 * std::sin(2 * std::numbers::pi * frequency * i / sampleRate)));
            const auto bits = static_cast<std::uint16_t>(value);
            out.push_back(static_cast<std::uint8_t>(bits & 0xFF));
            out.push_back(static_cast<std::uint8_t>(bits >> 8));
        }
        return out;
    }

private:
    struct Empty {};
    explicit CafBuilder(Empty) {}

    void Code(std::string_view code) { bytes.insert(bytes.end(), code.begin(), code.end()); }
    void Big(std::uint64_t value, int size) {
        for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }

    std::vector<std::uint8_t> bytes;
};

} // namespace testsupport
