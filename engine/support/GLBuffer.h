// The owner of a GL buffer object name. The particle emitters keep their vertex buffer in one.
#pragma once

#include "engine/support/GLName.h"

namespace Limelight::Support {

using GLBuffer = GLName<glGenBuffers, glDeleteBuffers>;

} // namespace Limelight::Support
