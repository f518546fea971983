// Helpers for the particle tests: a GL fixture that also gives the texture cache a temporary folder
// holding a small white glow image, and probes that open the emitters' protected state to the tests.
#pragma once

#include "engine/GlowParticleSystem.h"
#include "engine/PointParticleSystem.h"
#include "engine/TextureCache.h"
#include "tests/support/DirectorGLTest.h"
#include "tests/support/GLTest.h"
#include "tests/support/ImageFixtures.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace particletest {

// A real GL context plus a texture folder with an opaque white 16 x 16 glow image in it.
class ParticleGLTest : public testsupport::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        director.emplace();
        folder = std::make_unique<testsupport::TempFolder>();
        WriteImage(Limelight::GlowParticleSystem::ImageName, {255, 255, 255, 255});
        Limelight::TextureCache::Shared().SetBasePath(Folder().string());
        UsePixelProjection();
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }

    void TearDown() override {
        Limelight::TextureCache::Shared().ResetForTesting();
        director.reset();
        GLTest::TearDown();
        folder.reset();
    }

    // A 16 x 16 PNG of one colour.
    void WriteImage(const std::string& name, std::array<std::uint8_t, 4> rgba) {
        folder->Write(name, testsupport::EncodePng(16, 16, std::vector(16 * 16, rgba), true));
    }

    const std::filesystem::path& Folder() const { return folder->Path(); }

    std::unique_ptr<testsupport::TempFolder> folder;
    // Visited emitters need the director attached.
    std::optional<testsupport::AttachedDirector> director;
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
