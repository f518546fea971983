// The one owner of a GL buffer object name, as GLTexture is for textures: move-only, deleted exactly
// once when the owner goes. The particle emitters keep their vertex buffer in one.
#pragma once

#include "engine/support/GLES.h"

namespace Limelight::Support {

class GLBuffer {
public:
    // No buffer (name 0).
    GLBuffer() noexcept = default;
    // A new buffer name from glGenBuffers. Needs a current context.
    static GLBuffer Generate();

    ~GLBuffer() { Reset(); }
    GLBuffer(const GLBuffer&) = delete;
    GLBuffer& operator=(const GLBuffer&) = delete;
    GLBuffer(GLBuffer&& other) noexcept
        : name(other.name) {
        other.name = 0;
    }
    GLBuffer& operator=(GLBuffer&& other) noexcept;

    GLuint Name() const noexcept { return name; }
    explicit operator bool() const noexcept { return name != 0; }

    // Deletes the buffer (if any) now; the handle is empty afterwards.
    void Reset() noexcept;

private:
    explicit GLBuffer(GLuint name) noexcept
        : name(name) {}

    GLuint name = 0;
};

} // namespace Limelight::Support
