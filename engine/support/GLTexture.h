// The owner of a GL texture name. Textures and the PVR loader hold their GL texture through it.
#pragma once

#include "engine/support/GLName.h"

namespace Limelight::Support {

using GLTexture = GLName<glGenTextures, glDeleteTextures>;

} // namespace Limelight::Support
