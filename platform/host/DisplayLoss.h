// The X server going away. Xlib's own handler for a broken connection prints two lines and calls exit(1),
// whose static destructors may wait for ever on threads still running, and which leaves the sound output
// open. The handler put in its place ends the process at once instead: one line naming the display, what
// must be closed closed, exit status 1.
#pragma once

#include <functional>
#include <string>

namespace platform::host {

// Installs the handler for the process: Xlib keeps one for every connection, SDL's included, so it is
// installed before the display opens. `program` names the program in the line it prints; `beforeEnd`
// runs on the thread that found the connection broken, just before the process ends, and must not wait
// for other threads. A later call replaces both.
void HandleDisplayLoss(const std::string& program, std::function<void()> beforeEnd);

} // namespace platform::host
