// Xlib's I/O error handler: the connection to the X server broke, so nothing of the window is left to
// release; the process ends without running static destructors or waiting for its threads.
#include "platform/host/DisplayLoss.h"

#include <X11/Xlib.h>
#include <unistd.h>

namespace platform::host {

namespace {

struct Handling {
    std::string program;
    std::function<void()> beforeEnd;
};

// Never destroyed: the handler may run while the process is already ending.
Handling& TheHandling() {
    static auto* handling = new Handling;
    return *handling;
}

int OnConnectionBroken(Display* display) {
    const char* name = display != nullptr ? DisplayString(display) : nullptr;
    const std::string line = TheHandling().program + ": lost the X display " +
                             (name != nullptr && *name != '\0' ? name : "(unnamed)") +
                             ": the connection to the X server broke\n";
    // Straight to the descriptor: another thread may hold the stream's lock, and nothing may wait here.
    // Should even this write fail, there is nowhere left to say it.
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    if (TheHandling().beforeEnd) {
        try {
            TheHandling().beforeEnd();
        } catch (...) {
            // Ending regardless.
        }
    }
    _exit(1);
}

} // namespace

void HandleDisplayLoss(const std::string& program, std::function<void()> beforeEnd) {
    TheHandling().program = program;
    TheHandling().beforeEnd = std::move(beforeEnd);
    XSetIOErrorHandler(OnConnectionBroken);
}

} // namespace platform::host
