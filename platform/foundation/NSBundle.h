// The application bundle: the folder that holds the executable, the interface file and the resources.
// Resources are looked up relative to it.
#pragma once

#include <string>

namespace platform::NSBundle {

// The main bundle's folder. Until set, the working directory at the first call.
std::string MainBundlePath();
void SetMainBundlePath(std::string path);

// `name` inside the main bundle (a rooted name is taken as it stands).
std::string PathForResource(const std::string& name);

} // namespace platform::NSBundle
