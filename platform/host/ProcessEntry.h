// The start of the program, as the phone's start-up code does it: the working directory becomes the
// application bundle (the executable's folder), the sound output is chosen, the windowed host is put
// in place while the GL display opens on a worker, the sound output starts opening on another
// (AudioOutputStart) and the program's Main runs with the command-line arguments. A run without a
// display is refused: headless runs are for tests, which use the headless host. SIGTERM, SIGINT and
// SIGHUP end the run as closing the window does, at any moment of it; a standard descriptor the program
// was started without reads or writes /dev/null; an X server that goes away ends the process at once
// (DisplayLoss.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform::host {

using ProgramMain = std::function<void(const std::vector<std::string>& args)>;

// How the desktop knows the program's window: its class, the StartupWMClass of the desktop entry that
// starts the program (WindowedHost::ChooseWindowClass), and its icon, a PNG file of the bundle.
struct ProgramIdentity {
    std::string windowClass;
    std::string iconFile;
};

// Returns the process's exit status: 0 after Main returned, 1 when it raised (the error is written to
// standard error), 2 without a display (none named, or the one named cannot be opened; SDL_VIDEODRIVER
// set by the user counts as naming one). When a sound output is still opening on a worker after the run
// (AudioOutputOpener::SettleForExit), or a device job still runs after AudioDeviceWork::ExitBound (which
// it says in one line on standard error), it does not return: it flushes the standard streams and ends
// the process with that status, without static destructors.
int RunProgram(int argc, char** argv, const ProgramMain& main, const ProgramIdentity& identity = {});

} // namespace platform::host
