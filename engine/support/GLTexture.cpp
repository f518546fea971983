// Creation and deletion of GL texture names for the owning handle.
#include "engine/support/GLTexture.h"

namespace Limelight::Support {

GLTexture GLTexture::Generate() {
    GLuint name = 0;
    glGenTextures(1, &name);
    return GLTexture(name);
}

GLTexture& GLTexture::operator=(GLTexture&& other) noexcept {
    if (this != &other) {
        Reset();
        name = other.name;
        other.name = 0;
    }
    return *this;
}

void GLTexture::Reset() noexcept {
    if (name != 0) {
        glDeleteTextures(1, &name);
        name = 0;
    }
}

} // namespace Limelight::Support
