// Helpers for the particle tests: a GL fixture that also gives the texture cache a temporary folder
// holding a small white glow image, written as a real PNG file, and probes that open the emitters'
// protected state to the tests.
#pragma once

#include "engine/GlowParticleSystem.h"
#include "engine/PointParticleSystem.h"
#include "engine/TextureCache.h"
#include "tests/support/GLTest.h"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace particletest {

// An RGBA PNG of `width` x `height` pixels of one colour, compressed with stored deflate blocks only.
inline std::vector<std::uint8_t> SolidPng(int width, int height, std::array<std::uint8_t, 4> rgba) {
    auto crc32 = [](const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
        crc = ~crc;
        for (std::size_t i = 0; i < size; ++i) {
            crc ^= data[i];
            for (int k = 0; k < 8; ++k) {
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            }
        }
        return ~crc;
    };
    auto be32 = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            out.push_back(std::uint8_t(v >> shift));
        }
    };
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // filter: none
        for (int x = 0; x < width; ++x) {
            raw.insert(raw.end(), rgba.begin(), rgba.end());
        }
    }
    std::vector<std::uint8_t> zlib{0x78, 0x01};
    for (std::size_t at = 0; at < raw.size() || at == 0;) {
        const std::size_t len = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + len == raw.size();
        zlib.push_back(last ? 1 : 0);
        zlib.push_back(std::uint8_t(len));
        zlib.push_back(std::uint8_t(len >> 8));
        zlib.push_back(std::uint8_t(~len));
        zlib.push_back(std::uint8_t(~len >> 8));
        zlib.insert(zlib.end(), raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + len));
        at += len;
        if (last) {
            break;
        }
    }
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    be32(zlib, (b << 16) | a);

    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        be32(png, std::uint32_t(data.size()));
        std::vector<std::uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        png.insert(png.end(), body.begin(), body.end());
        be32(png, crc32(body.data(), body.size()));
    };
    std::vector<std::uint8_t> header;
    be32(header, std::uint32_t(width));
    be32(header, std::uint32_t(height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter set, no interlace
    chunk("IHDR", header);
    chunk("IDAT", zlib);
    chunk("IEND", {});
    return png;
}

// A real GL context plus a texture folder with an opaque white 16 x 16 glow image in it.
class ParticleGLTest : public testsupport::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        static int serial = 0;
        folder = std::filesystem::temp_directory_path() /
                 ("particle-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
        std::filesystem::create_directories(folder);
        WriteImage(Limelight::GlowParticleSystem::ImageName, {255, 255, 255, 255});
        Limelight::TextureCache::Shared().SetBasePath(folder.string());
        glOrthof(0, float(Width), 0, float(Height), -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }

    void TearDown() override {
        Limelight::TextureCache::Shared().ResetForTesting();
        GLTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void WriteImage(const std::string& name, std::array<std::uint8_t, 4> rgba) {
        const auto png = SolidPng(16, 16, rgba);
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }

    std::filesystem::path folder;
};

// Opens the protected state of an emitter class to the tests.
template <typename Emitter> class Probe : public Emitter {
public:
    using Emitter::elapsed;
    using Emitter::emitCounter;
    using Emitter::Emitter;
    using Emitter::particleIndex;
    using Emitter::particles;
    using Emitter::timer;
};

class PointProbe : public Probe<Limelight::PointParticleSystem> {
public:
    using PointParticleSystem::sprites;
    using PointParticleSystem::vertexBuffer;
    using Probe::Probe;

    GLint BufferSize() const { return BufferSizeOf(vertexBuffer.Name()); }

    // The size of a buffer's store as GL reports it.
    static GLint BufferSizeOf(GLuint buffer) {
        GLint size = -1;
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return size;
    }
};

class GlowProbe : public Probe<Limelight::GlowParticleSystem> {
public:
    using PointParticleSystem::sprites;
    GLuint VertexBufferName() const { return vertexBuffer.Name(); }
};

} // namespace particletest
