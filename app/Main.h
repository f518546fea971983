// The toy's entry after the platform's start-up: the GL context for the whole run and the UIKit loop
// with AppDelegate. RegisterClasses makes the toy's classes known to the interface file and the loop.
#pragma once

#include <string>
#include <vector>

namespace kelvane {

// Registers AppDelegate and ShakeController by name; idempotent.
void RegisterClasses();

// Makes an OpenGL ES 1 context current on the calling (main) thread, runs UIApplicationMain with the
// default application class and AppDelegate, and lets the context go however the loop ends.
void Main(const std::vector<std::string>& args);

} // namespace kelvane
