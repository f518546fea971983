// The one owner of a GL texture name. Textures and the PVR loader hold their GL texture through it, so
// a name is deleted exactly once, also when a load fails half way.
#pragma once

#include "engine/support/GLES.h"

namespace Limelight::Support {

class GLTexture {
public:
    // No texture (name 0).
    GLTexture() noexcept = default;
    // A new texture name from glGenTextures. Needs a current context.
    static GLTexture Generate();

    ~GLTexture() { Reset(); }
    GLTexture(const GLTexture&) = delete;
    GLTexture& operator=(const GLTexture&) = delete;
    GLTexture(GLTexture&& other) noexcept
        : name(other.name) {
        other.name = 0;
    }
    GLTexture& operator=(GLTexture&& other) noexcept;

    GLuint Name() const noexcept { return name; }
    explicit operator bool() const noexcept { return name != 0; }

    // Deletes the texture (if any) now; the handle is empty afterwards.
    void Reset() noexcept;

private:
    explicit GLTexture(GLuint name) noexcept
        : name(name) {}

    GLuint name = 0;
};

} // namespace Limelight::Support
