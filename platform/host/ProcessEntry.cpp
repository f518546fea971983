// Process entry: bundle, audio output, display, host, Main.
#include "platform/host/ProcessEntry.h"

#include "platform/audiotoolbox/AudioOutput.h"
#include "platform/audiotoolbox/AudioOutputStart.h"
#include "platform/foundation/NSBundle.h"
#include "platform/host/QuitSignals.h"
#include "platform/host/WindowedHost.h"
#include "platform/system/Errors.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

namespace platform::host {

namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace

int RunProgram(int argc, char** argv, const ProgramMain& main) {
    try {
        const std::filesystem::path bundle = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        std::filesystem::current_path(bundle);
        NSBundle::SetMainBundlePath(bundle.string());
        PrepareAudioOutput();

        std::string name = bundle.stem().string();
        // A video driver asked for by name is the user's choice of display, whatever the variables say.
        if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("SDL_VIDEODRIVER")) {
            std::cerr << name
                      << ": no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                      << "run it on a desktop, or under xvfb-run" << std::endl;
            return 2;
        }
        const QuitSignals quitSignals;
        std::optional<WindowedHost> host;
        try {
            host.emplace(name);
        } catch (const DisplayUnavailableException& error) {
            std::cerr << name << ": " << error.Message() << "; run it on a desktop, or under xvfb-run"
                      << std::endl;
            return 2;
        }
        host->Install();
        // The window is open: the sound output starts on a worker while Main opens the GL display and the
        // interface loads; the first sound takes it. Started only now, so a refused display starts nothing.
        // The GL display stays on this thread: opening it is mostly the driver's library load, which holds
        // the loader's lock, and SDL's start above needs that lock too, so the two do not overlap.
        const AudioOutputStart soundOutput;
        main(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
        return 0;
    } catch (...) {
        std::cerr << "The program stopped with an error: " << DescribeCurrentException() << std::endl;
        return 1;
    }
}

} // namespace platform::host
