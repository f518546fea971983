// The one owner of a GL object name: a ResourceName over a pair of GL gen/delete functions. GLTexture,
// GLBuffer, GLFramebuffer and GLRenderbuffer are its kinds.
#pragma once

#include "engine/support/GLES.h"
#include "engine/support/ResourceName.h"

namespace Limelight::Support {

template <void (*GenNames)(GLsizei, GLuint*), void (*DeleteNames)(GLsizei, const GLuint*)>
using GLName = ResourceName<GenNames, DeleteNames>;

} // namespace Limelight::Support
