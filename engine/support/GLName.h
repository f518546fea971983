// The one owner of a GL object name: move-only, the name deleted exactly once when the owner goes, also
// when a load fails half way. GLTexture and GLBuffer are its two kinds.
#pragma once

#include "engine/support/GLES.h"

#include <utility>

namespace Limelight::Support {

template <void (*GenNames)(GLsizei, GLuint*), void (*DeleteNames)(GLsizei, const GLuint*)> class GLName {
public:
    // No object (name 0).
    GLName() noexcept = default;
    // A new name. Needs a current context.
    static GLName Generate() {
        GLuint name = 0;
        GenNames(1, &name);
        return GLName(name);
    }

    ~GLName() { Reset(); }
    GLName(const GLName&) = delete;
    GLName& operator=(const GLName&) = delete;
    GLName(GLName&& other) noexcept
        : name(std::exchange(other.name, 0)) {}
    GLName& operator=(GLName&& other) noexcept {
        if (this != &other) {
            Reset();
            name = std::exchange(other.name, 0);
        }
        return *this;
    }

    GLuint Name() const noexcept { return name; }
    explicit operator bool() const noexcept { return name != 0; }

    // Deletes the object (if any) now; the handle is empty afterwards.
    void Reset() noexcept {
        if (name != 0) {
            DeleteNames(1, &name);
            name = 0;
        }
    }

private:
    explicit GLName(GLuint name) noexcept
        : name(name) {}

    GLuint name = 0;
};

} // namespace Limelight::Support
