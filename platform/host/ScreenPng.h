// Writes the screen as a PNG file (libpng), for tests and tools that look at what was drawn.
#pragma once

#include "platform/host/Host.h"

#include <string>

namespace platform::host {

// Raises platform::Exception naming the path and libpng's complaint when the file cannot be written.
void WriteScreenPng(const ScreenSurface& screen, const std::string& path);

} // namespace platform::host
