// Generation and deletion of the owned GL buffer name.
#include "engine/support/GLBuffer.h"

#include <utility>

namespace Limelight::Support {

GLBuffer GLBuffer::Generate() {
    GLuint name = 0;
    glGenBuffers(1, &name);
    return GLBuffer(name);
}

GLBuffer& GLBuffer::operator=(GLBuffer&& other) noexcept {
    if (this != &other) {
        Reset();
        name = std::exchange(other.name, 0);
    }
    return *this;
}

void GLBuffer::Reset() noexcept {
    if (name != 0) {
        glDeleteBuffers(1, &name);
        name = 0;
    }
}

} // namespace Limelight::Support
